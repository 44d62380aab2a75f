/*
 * Pins down what the project classes show through Qt's meta-object system: the signals and slots
 * each publishes, and the cast of a delegate to its listener base by name. Each class is turned
 * into lines of text and compared with a literal list, so a signal or slot that is added, dropped
 * or renamed shows up as a readable difference.
 */
#include <gtest/gtest.h>

#include "MetaObjectDescription.h"
#include "project/Project.h"
#include "project/model/ProjectEditor.h"
#include "project/model/ProjectSource.h"
#include "project/rendering/ExporterRenderDelegate.h"
#include "project/rendering/ProjectExporter.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"

namespace {

std::string DescribeMetaObject(const QMetaObject& meta) {
    // Joined into one string so that a failure prints both lists line by line instead of two Qt
    // containers.
    return vel_testing::DescribeMetaObject(meta).join("\n").toStdString();
}

std::string Lines(const QStringList& lines) { return lines.join("\n").toStdString(); }

TEST(ProjectBridgeQtInterface, ClassesPublishTheirSignalsAndSlots) {
    // The whole text is compared, so the order of the lines and the spelling of types and
    // parameter names count as well. Changing a declaration in the class means changing its line
    // here.
    EXPECT_EQ(
        DescribeMetaObject(studio::ProjectSource::staticMetaObject),
        Lines({"class studio::ProjectSource : QObject", "signal ItemRemoved(sp<ProjectItem>)",
               "signal ItemAdded(sp<ProjectItem>)", "signal ItemMoved(sp<ProjectItem>, int from_index, int to_index)",
               "signal ItemSplited(sp<ProjectItem>, QVector<sp<ProjectItem> >)"}));
    // Private slots are listed too, since the meta-object records slots whatever their access.
    EXPECT_EQ(DescribeMetaObject(studio::ProjectEditor::staticMetaObject),
              Lines({"class studio::ProjectEditor : QObject", "private slot OnItemRemoved(sp<ProjectItem>)",
                     "private slot OnItemAdded(sp<ProjectItem>)",
                     "private slot OnItemMoved(sp<ProjectItem>, int64_t, int64_t)",
                     "private slot OnItemSplited(sp<ProjectItem>, QVector<sp<ProjectItem> >)"}));
    EXPECT_EQ(DescribeMetaObject(studio::ProjectPreviewer::staticMetaObject),
              Lines({"class studio::ProjectPreviewer : QObject", "signal playCompleted()", "signal seekCompleted()",
                     "signal playError(int code, std::string desc)", "signal prepared()",
                     "signal preparedError(int error_code)", "signal previewerRecreated()", "signal prepareStarted()",
                     "signal cameraTransformChanged(SphericalRenderInfo keyframe)",
                     "public slot onStitchingOptionsChanged(QVariant var)", "public slot onPreviewerModeChanged()",
                     "public slot onKeyframesChanged()",
                     "public slot onCameraTransformChanged(SphericalRenderInfo keyframe)"}));
    EXPECT_EQ(DescribeMetaObject(studio::ProjectExporter::staticMetaObject),
              Lines({"class studio::ProjectExporter : QObject", "signal progressChanged(double progress)",
                     "signal exportFinished(vel::Exporter::State state, int errorCode, QString desc)"}));
    EXPECT_EQ(DescribeMetaObject(studio::ProjectRenderDelegate::staticMetaObject),
              Lines({"class studio::ProjectRenderDelegate : QObject",
                     "signal cameraTransformChanged(SphericalRenderInfo keyframe)",
                     "signal screenshotFinished(QString path, bool saved)"}));
    // Just the class line: this delegate declares no signals or slots of its own.
    EXPECT_EQ(DescribeMetaObject(studio::ExporterRenderDelegate::staticMetaObject),
              Lines({"class studio::ExporterRenderDelegate : QObject"}));
}

TEST(ProjectBridgeQtInterface, DelegatesCastToTheirSourceListenerBase) {
    auto project = std::make_shared<studio::Project>();
    // The cast needs only a constructed object, so the other two arguments can be null.
    studio::ExporterRenderDelegate exporter(project, nullptr, nullptr);
    // qt_metacast looks the base up by its name and returns null for a name it does not know, so
    // the base has to be declared to Qt under exactly this string.
    void* listener = exporter.qt_metacast("kelrender::SequenceSource::UpdateListener");
    EXPECT_EQ(listener, static_cast<kelrender::SequenceSource::UpdateListener*>(&exporter));
    // The listener base lies at another address than the object itself. This shows that the cast
    // shifted the pointer to the base and did not just return the object's start.
    EXPECT_NE(listener, static_cast<void*>(&exporter));
    EXPECT_EQ(studio::ProjectRenderDelegate::staticMetaObject.className(),
              std::string("studio::ProjectRenderDelegate"));
}

}  // namespace
