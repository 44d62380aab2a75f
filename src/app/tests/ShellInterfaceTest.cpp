// The shell's published Qt interface: class name, base, and what each class itself declares
// (signals, slots with their access, invokables, properties) in declaration order.
#include <gtest/gtest.h>

#include <QOpenGLFunctions>

#include "MetaObjectDescription.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "app/gl_test_widget.h"
#include "utilities/FilePathValidator.h"
#include "utilities/QmlUtilities.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/path_resolver.h"

// Each row pairs a class's meta-object with the lines expected for it: the class and its base
// first, then what the class itself declares. The meta-objects are static members, so no window or
// application object is built to read them. Adding, renaming or reordering a slot, or changing its
// access or a parameter name, breaks the match, and the row has to change with the class.
TEST(ShellInterface, MetaObjectsMatchThePublishedTable) {
    const std::pair<const QMetaObject*, QStringList> rows[] = {
        {&studio::VelmoraStudio::staticMetaObject,
         {"class studio::VelmoraStudio : QMainWindow",
          "private slot onFootageListToggle(bool show)",
          "private slot onTimelineToggle(bool show)",
          "private slot onStitchingSettingsToggle(bool show)",
          "private slot onLanguageTriggered(QAction* action)",
          "private slot onCheckUpdates()",
          "private slot onRecordingTutorial()",
          "private slot onVelmoraWebsite()",
          "private slot onFeedback()",
          "private slot onAboutStudio()",
          "private slot onInvalidFilesOpened(QStringList filesList)",
          "private slot onExportTriggered()",
          "private slot onShowStatusBar(bool checked)",
          "private slot onPreviewFile(QString url)",
          "private slot onExportProgressChanged(int current, int total, int percentage)",
          "private slot onAudioLevelUp()",
          "private slot onAudioLevelDown()",
          "private slot onMute()",
          "private slot onLoopPlayback(bool checked)",
          "private slot onOpenLogDirectory()",
          "private slot onPreferenceSetting()",
          "private slot onHasUpdate(QString versionStr, QString releaseNote, QString downloadURL, "
          "QNetworkReply::NetworkError error)",
          "private slot onReplyFinished(QNetworkReply* reply)",
          "private slot onTaskCanceled(QStringList paths)",
          "private slot onOffsetCalibration(bool rebuild)",
          "private slot onOffsetReset()",
          "private slot onAutoSave()",
          "private slot onOpenFile()",
          "private slot onSaveChanges()",
          "private slot onFileProperties(QString fileToParse)",
          "private slot onBatchExportingTriggered(QStringList filePaths)",
          "private slot onExportClicked()",
          "private slot onViewTaskLists()",
          "private slot onRecentFileClicked()",
          "private slot onExitProgram()",
          "private slot onFileAboutToShow()",
          "private slot onUndo()",
          "private slot onRedo()",
          "private slot onAddKeyframe()",
          "private slot onCopyKeyframe()",
          "private slot onPasteKeyframe()",
          "private slot onDeleteKeyframe()",
          "private slot onClearAllKeyframes()",
          "private slot onJumpToTrimStart()",
          "private slot onJumpToTrimEnd()",
          "private slot onMarkAsTrimStart()",
          "private slot onMarkAsTrimEnd()",
          "private slot onTakeSnapshot()",
          "private slot onEditAboutToShow()",
          "private slot onPlayAboutToShow()"}},
        {&studio::FilePathValidator::staticMetaObject,
         {"class studio::FilePathValidator : QRegularExpressionValidator"}},
        {&studio::GLTestWidget::staticMetaObject, {"class studio::GLTestWidget : QGLWidget"}},
        {&studio::QmlUtilities::staticMetaObject, {"class studio::QmlUtilities : QObject"}},
        {&studio::StudioApplication::staticMetaObject, {"class studio::StudioApplication : QApplication"}},
        {&studio::WorkspaceSettings::staticMetaObject, {"class studio::WorkspaceSettings : QObject"}},
        {&studio::util::PathResolver::staticMetaObject, {"class studio::util::PathResolver : QObject"}},
    };
    // Lists compare by length and by position, so an extra slot fails as surely as a missing one.
    // A row holding the class line alone therefore also states that the class declares no signal,
    // slot, invokable or property of its own.
    for (const auto& row : rows) {
        // All rows go through the same expectation below, so the class name in the trace tells
        // which one failed.
        SCOPED_TRACE(row.first->className());
        EXPECT_EQ(vel_testing::DescribeMetaObject(*row.first), row.second);
    }
}

// qt_metacast() finds a base by its name and hands back a plain void pointer. With several bases
// the parts of one object can lie at different addresses, so the cast has to return the address of
// the part asked for, not just that of the widget.
TEST(ShellInterface, GLTestWidgetCastsToItsOpenGLFunctionsBase) {
    studio::GLTestWidget widget(nullptr);
    // This implicit conversion lets the compiler move the pointer to the QOpenGLFunctions part,
    // which gives the address to expect.
    QOpenGLFunctions* functions = &widget;
    EXPECT_EQ(widget.qt_metacast("QOpenGLFunctions"), static_cast<void*>(functions));
    EXPECT_EQ(widget.qt_metacast("studio::GLTestWidget"), static_cast<void*>(&widget));
    // The inner cast goes to the base first; casting straight to void would give the address of
    // the whole widget instead of its QGLWidget part.
    EXPECT_EQ(widget.qt_metacast("QGLWidget"), static_cast<void*>(static_cast<QGLWidget*>(&widget)));
    // A class outside the widget's bases gives null instead of some pointer into the widget.
    EXPECT_EQ(widget.qt_metacast("QRegularExpressionValidator"), nullptr);
    EXPECT_FALSE(widget.isVisible());
}
