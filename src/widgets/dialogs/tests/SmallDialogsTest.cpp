#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest/QTest>

#include "DialogsTestSupport.h"
#include "ModalBoxResponder.h"
#include "RunProcess.h"
#include "utilities/AppVersion.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/dialogs/AboutStudio.h"
#include "widgets/dialogs/CustomRatioDialog.h"
#include "widgets/dialogs/ImportProgressDialog.h"
#include "widgets/dialogs/UpdateDialog.h"

namespace {

using studio::WorkspaceSettings;

template <typename T>
T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(ImportProgressDialog, ThinBarWithoutTextAndOneResizedPerResize) {
    QWidget owner;
    owner.resize(400, 300);
    ASSERT_TRUE(vel_testing::showAndWait(&owner));
    studio::ImportProgressDialog dialog("Loading files...(1/%1)", "Cancel", 0, 4, &owner);
    EXPECT_EQ(dialog.windowTitle(), "Processing");
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog.minimumDuration(), 1000);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* bar = dialog.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 5);
    EXPECT_EQ(bar->maximumHeight(), 5);
    for (int value : {0, 2, 4}) {
        dialog.setValue(value);
        EXPECT_FALSE(bar->isTextVisible()) << value;
    }
    ASSERT_TRUE(vel_testing::showAndWait(&dialog));
    dialog.setValue(2);
    vel_testing::saveGrab(&dialog, "import_progress");

    QSignalSpy resized(&dialog, &studio::ImportProgressDialog::resized);
    dialog.resize(dialog.width() + 40, dialog.height() + 10);
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return resized.count() >= 1; }, 5000));
    dialog.resize(dialog.width() + 40, dialog.height());
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return resized.count() >= 2; }, 5000));
    EXPECT_EQ(resized.count(), 2);
}

TEST(UpdateDialog, ShowsVersionsAndNotesAndStoresTheToggleAtOnce) {
    WorkspaceSettings::instance()->setCheckUpdatesOnStartup(true);
    const QByteArray before = vel_testing::settingsBytes();
    {
        studio::UpdateDialog dialog("3.3.0", "<b>Faster</b> export", nullptr);
        ASSERT_TRUE(vel_testing::showAndWait(&dialog));
        EXPECT_EQ(dialog.windowTitle(), "Updates Available");
        EXPECT_EQ(child<QLabel>(dialog, "currentVersionLabel")->text(), studio::kStudioVersion);
        EXPECT_EQ(child<QLabel>(dialog, "latestVersionlLabel")->text(), "3.3.0");
        auto* notes = child<QTextEdit>(dialog, "udpateNotes");
        EXPECT_TRUE(notes->isReadOnly());
        EXPECT_EQ(notes->toPlainText(), "Faster export");
        notes->moveCursor(QTextCursor::Start);
        notes->moveCursor(QTextCursor::Right);
        EXPECT_EQ(notes->textCursor().charFormat().fontWeight(), QFont::Bold);
        vel_testing::saveGrab(&dialog, "update_notice");
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(vel_testing::settingsBytes(), before);

    struct Row {
        const char* how;
        int toggles;
        bool stored;
        QDialog::DialogCode result;
    };
    const Row rows[] = {{"later", 1, false, QDialog::Rejected},
                        {"download", 2, true, QDialog::Accepted},
                        {"close", 1, false, QDialog::Rejected}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.how);
        WorkspaceSettings::instance()->setCheckUpdatesOnStartup(true);
        studio::UpdateDialog dialog("3.3.0", QString(), nullptr);
        ASSERT_TRUE(vel_testing::showAndWait(&dialog));
        EXPECT_TRUE(child<QTextEdit>(dialog, "udpateNotes")->toPlainText().isEmpty());
        auto* box = child<QCheckBox>(dialog, "checkOnStartup");
        EXPECT_TRUE(box->isChecked());
        for (int i = 0; i < row.toggles; ++i) box->click();
        EXPECT_EQ(WorkspaceSettings::instance()->checkUpdatesOnStartup(), row.stored);
        if (QString(row.how) == "later") child<QPushButton>(dialog, "laterButton")->click();
        if (QString(row.how) == "download") child<QPushButton>(dialog, "downloadButton")->click();
        if (QString(row.how) == "close") dialog.close();
        EXPECT_EQ(dialog.result(), row.result);
        EXPECT_EQ(WorkspaceSettings::instance()->checkUpdatesOnStartup(), row.stored);
    }
}

TEST(CustomRatioDialog, AcceptsOnlySidesFrom100DivisibleBy16And8) {
    struct Row {
        const char* width;
        const char* height;
        const char* warning;  // empty when accepted
    };
    const char* divisible = "Width should be divisible by 16,\nHeight should be divisble by 8.";
    const Row rows[] = {
        {"1920", "1080", ""},
        {"1000", "1080", divisible},
        {"3840", "1081", divisible},
        {"", "1080", "Width or height is empty!"},
        {"1920", "", "Width or height is empty!"},
        {"0", "1080", "Width and height should be at least 100 pixels."},
        {"1920", "96", "Width and height should be at least 100 pixels."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.width) + "x" + row.height);
        studio::CustomRatioDialog dialog(nullptr);
        ASSERT_TRUE(vel_testing::showAndWait(&dialog));
        QTest::keyClicks(child<QLineEdit>(dialog, "widthEdit"), row.width);
        QTest::keyClicks(child<QLineEdit>(dialog, "heightEdit"), row.height);
        EXPECT_EQ(child<QLineEdit>(dialog, "widthEdit")->text(), row.width);
        vel_testing::ModalBoxResponder responder;
        if (*row.warning) responder.arm("OK");
        child<QPushButton>(dialog, "aspectRatioDialogOk")->click();
        if (*row.warning) {
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, row.warning);
            EXPECT_EQ(responder.seen().title, QCoreApplication::applicationName());
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.ratio(), (PanoAspectRatio{2, 1}));
            dialog.reject();
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.ratio(), (PanoAspectRatio{1920, 1080}));
        }
    }
}

TEST(CustomRatioDialog, RefusesTooLargeSidesAndLettersAtTheKeystrokeAndCancelKeepsTwoToOne) {
    studio::CustomRatioDialog dialog(nullptr);
    ASSERT_TRUE(vel_testing::showAndWait(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Customize Aspect Ratio");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* width = child<QLineEdit>(dialog, "widthEdit");
    QTest::keyClicks(width, "8193");
    EXPECT_EQ(width->text(), "819");
    width->clear();
    QTest::keyClicks(width, "12ab80");
    EXPECT_EQ(width->text(), "1280");
    vel_testing::saveGrab(&dialog, "custom_ratio");
    child<QPushButton>(dialog, "aspectRatioDialogCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.ratio(), (PanoAspectRatio{2, 1}));
}

// Translates the about box's own texts, and would translate the build lines if they went through it.
class AboutTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QString(context) == "aboutStudio" || QString(source).startsWith("Version") ||
                       QString(source).startsWith("Build") || QString(source).startsWith("Commit")
                   ? QStringLiteral("~") + source
                   : QString();
    }
};

TEST(AboutStudio, FixedBoxWithBuildLinesThatNoTranslatorTouches) {
    const vel_testing::ProcessResult git =
        vel_testing::RunProcess({"git", "-C", DIALOGS_SOURCE_DIR, "rev-parse", "HEAD"}, std::chrono::seconds(10));
    ASSERT_FALSE(git.timedOut) << git.describe();
    const QString revision = QString::fromStdString(git.out).trimmed();
    ASSERT_EQ(revision.size(), 40);

    auto check = [&](bool translated) {
        studio::AboutStudio dialog(nullptr);
        ASSERT_TRUE(vel_testing::showAndWait(&dialog));
        EXPECT_EQ(dialog.size(), QSize(420, 260));
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        // Qt adds the title and system menu that a close button needs, nothing else.
        EXPECT_EQ(dialog.windowFlags() & ~Qt::WindowType_Mask,
                  Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(dialog.findChildren<QPushButton*>().isEmpty());
        const QString prefix = translated ? "~" : "";
        EXPECT_EQ(dialog.windowTitle(), prefix + "About");
        EXPECT_EQ(child<QLabel>(dialog, "productLabel")->text(), prefix + "Velmora Studio for ARC X");
        EXPECT_EQ(child<QLabel>(dialog, "versionLabel")->text(), QString("Version: ") + studio::kStudioVersion);
        EXPECT_EQ(child<QLabel>(dialog, "commitLabel")->text(), "Commit: " + revision);
        EXPECT_TRUE(
            child<QLabel>(dialog, "buildTimeLabel")
                ->text()
                .contains(QRegularExpression("^Build at: [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d{2}:\\d{2}:\\d{2}$")));
        EXPECT_FALSE(child<QLabel>(dialog, "label")->pixmap(Qt::ReturnByValue).isNull());
        if (!translated) vel_testing::saveGrab(&dialog, "about");
    };
    check(false);
    AboutTranslator translator;
    QCoreApplication::installTranslator(&translator);
    check(true);
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace

#include "MetaObjectDescription.h"
#include "widgets/dialogs/BatchExportDialog.h"
#include "widgets/dialogs/CodecSettingDialog.h"
#include "widgets/dialogs/CustomIntValidator.h"
#include "widgets/dialogs/ExportTasksList.h"
#include "widgets/dialogs/ImageExportDialog.h"
#include "widgets/dialogs/PropertiesDialog.h"
#include "widgets/dialogs/VideoExportSettings.h"

namespace {

TEST(DialogsInterface, MetaObjectsMatchThePublishedTable) {
    const std::pair<const QMetaObject*, QStringList> rows[] = {
        {&studio::CodecSettingDialog::staticMetaObject,
         {"class studio::CodecSettingDialog : QDialog", "private slot onPageChanged(QListWidgetItem* item)",
          "private slot onStartDetection()", "private slot onPlayerUseHwDec(bool toggled)",
          "private slot onExportUseHwDec(bool toggled)", "private slot onExportUseHwEnc(bool toggled)"}},
        {&studio::CustomRatioDialog::staticMetaObject,
         {"class studio::CustomRatioDialog : QDialog", "private slot onOkClicked()"}},
        {&studio::ImportProgressDialog::staticMetaObject,
         {"class studio::ImportProgressDialog : QProgressDialog", "signal resized()"}},
        {&studio::AboutStudio::staticMetaObject, {"class studio::AboutStudio : QDialog"}},
        {&studio::PropertiesDialog::staticMetaObject, {"class studio::PropertiesDialog : QDialog"}},
        {&studio::UpdateDialog::staticMetaObject, {"class studio::UpdateDialog : QDialog"}},
        {&studio::CustomIntValidator::staticMetaObject, {"class studio::CustomIntValidator : QIntValidator"}},
        {&studio::ExportTasksList::staticMetaObject,
         {"class studio::ExportTasksList : QDialog",
          "signal exportProgressChanged(int currentTask, int totalCount, int percentage)",
          "signal taskDeleted(QStringList path)", "public slot onOpenInFolderClicked(QModelIndex index)",
          "public slot onRetryExportClicked(QModelIndex index)", "public slot onDeleteTaskClicked(QModelIndex index)",
          "public slot onExportFinished(QString destFile, vel::Exporter::State state, int errorCode, QString desc)",
          "public slot onSingleTaskProgressChanged(QString destFile, double progress)", "private slot onEmptyAll()",
          "private slot onStartExport()", "private slot onAbortExport()", "private slot onDeleteTasks()",
          "private slot onViewExporting()", "private slot onClearFinishedTasks()",
          "private slot onSelectAllToggled(bool checked)"}},
        {&studio::VideoExportSettings::staticMetaObject,
         {"class studio::VideoExportSettings : QDialog", "public slot onCancelClicked()", "public slot onOkClicked()",
          "public slot onBitrateChanged(QListWidgetItem* pressedItem)",
          "public slot onSocialNetworkChanged(QListWidgetItem* pressedItem)", "public slot onOutputWidthChanged()",
          "public slot onOutputHeightChanged()", "public slot onChangeDirectory()",
          "public slot needUpdateExpectSize()"}},
        {&studio::ImageExportDialog::staticMetaObject,
         {"class studio::ImageExportDialog : QDialog", "public slot onOkClicked()", "public slot onCancelClicked()",
          "public slot onSocialNetworkChanged(QString currentText)", "public slot onChangeDirectory()",
          "public slot onWidthChanged(QString text)"}},
        {&studio::BatchExportDialog::staticMetaObject,
         {"class studio::BatchExportDialog : QDialog", "public slot onOkClicked()",
          "public slot onRadioButtonChanged(QAbstractButton* button)",
          "public slot onPageChanged(QListWidgetItem* item)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first->className());
        EXPECT_EQ(vel_testing::DescribeMetaObject(*row.first), row.second);
    }
}

}  // namespace
