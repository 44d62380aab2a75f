/*
 * Drives the video export dialog through its widgets and checks the record it fills for the
 * export. A table of rows supplies the source, project, previewer mode, edits and expected
 * outcome; one loop builds a fresh dialog for a row, runs its edits, presses OK, answers a message
 * box where one is expected and then reads the record. The rows share one output folder, so a file
 * made by one row is still there for later ones. Two shorter tests cover the proposed file name
 * after a folder change, and the styled OK button together with Cancel.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "DialogsTestSupport.h"
#include "ExportDialogsFixture.h"
#include "ModalBoxResponder.h"
#include "utilities/helpers.h"
#include "widgets/dialogs/ImageExportDialog.h"
#include "widgets/dialogs/VideoExportSettings.h"

namespace vel_testing {
namespace {

using studio::VideoExportSettings;

// Finds the widgets by object name on every call, so those names are part of what the test relies
// on. It holds a reference and must not outlive the dialog.
struct VideoDialog {
    VideoExportSettings& dialog;
    QLineEdit* width() { return child<QLineEdit>(dialog, "outWidth"); }
    QLineEdit* height() { return child<QLineEdit>(dialog, "outHeight"); }
    QLineEdit* custom() { return child<QLineEdit>(dialog, "customBitrate"); }
    QLineEdit* name() { return child<QLineEdit>(dialog, "fileName"); }
    QLineEdit* folder() { return child<QLineEdit>(dialog, "filePath"); }
    QComboBox* presets() { return child<QComboBox>(dialog, "bitRate"); }
    QString expected() { return child<QLabel>(dialog, "expectFileSize")->text(); }
    PersistentExportParam& record() { return *dialog.exportParam(); }

    // Opens the preset list and presses the entry as a user would.
    void pressPreset(int row) {
        // The ASSERTs in this helper return from the helper alone, so after a failure the calling
        // row still goes on to its own expectations.
        QComboBox* combo = presets();
        auto* list = qobject_cast<QListWidget*>(combo->view());
        ASSERT_NE(list, nullptr);
        combo->showPopup();
        ASSERT_TRUE(vel_testing::PumpUntil([list] { return list->isVisible(); }, 5000));
        // The item rectangle is in viewport coordinates, and an item view takes its mouse events
        // on the viewport. The wait above comes first because the rectangle is useful only once
        // the list is on screen.
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_TRUE(vel_testing::PumpUntil([list] { return !list->isVisible(); }, 5000));
    }
};

// One scenario: `act` edits the shown dialog before OK, `check` reads the record afterwards, and
// either may be null. The rows are initialised by position, so a field added in the middle would
// shift the values of the existing rows.
struct Row {
    const char* label;
    QString source;
    int mode = 0;
    std::optional<std::pair<uint32_t, PanoAspectRatio>> project;  // layout and timeline ratio
    float end = 10;
    std::function<void(VideoDialog&)> act;
    const char* refusal = nullptr;  // warning or question text; nullptr when OK accepts
    const char* answer = "OK";
    std::function<void(VideoDialog&)> check;
    bool acceptedAfterAnswer = false;  // the box asked, and the answer lets the export go on
};

TEST_F(ExportDialogsTest, VideoExportDialogFillsTheRecordOrRefuses) {
    // A local copy that the row lambdas capture by value; none of them captures `this`.
    const QString out = outDir_;
    const double sourceMbps = double(studio::util::Helpers::getBitRate(mergedClip_)) / 1000 / 1000;
    ASSERT_GT(sourceMbps, 0);
    // The clip must have a fractional rate. With exactly 2 Mbps the row about leaving the custom
    // field would see "2" come back unchanged and prove nothing.
    ASSERT_NE(sourceMbps, double(int64_t(sourceMbps)));
    const std::vector<Row> rows = {
        {"square stream doubles the width", pairClip_, 0, std::nullopt, 10, nullptr, nullptr, "OK",
         [](VideoDialog& d) {
             // A square stream 160 high is also 160 wide, and doubling that gives 320. The fields
             // and the recorded source size must agree on it.
             EXPECT_EQ(d.width()->text(), "320");
             EXPECT_EQ(d.height()->text(), "160");
             EXPECT_EQ(d.record().sourceWidth, 320);
             EXPECT_EQ(d.record().sourceHeight, 160);
             EXPECT_TRUE(d.record().isVideo);
             EXPECT_EQ(d.record().kind, 3);
             EXPECT_EQ(d.record().width, 320);
             EXPECT_EQ(d.record().frameRate, 30.0f);
             EXPECT_TRUE(d.record().spherical);
             EXPECT_FALSE(d.record().captureMode);
         }},
        {"layout 16 exports square", mergedClip_, 0, std::make_pair(16u, PanoAspectRatio{16, 9}), 10, nullptr, nullptr,
         "OK",
         [](VideoDialog& d) {
             // The project asks for 16:9, yet the record must say 1:1: layout 16 outranks the
             // timeline ratio.
             EXPECT_EQ(d.record().aspectWidth, 1);
             EXPECT_EQ(d.record().aspectHeight, 1);
             EXPECT_EQ(d.height()->text(), d.width()->text());
             EXPECT_EQ(d.record().projectionLayout, 16);
         }},
        {"screen capture at 16:9", mergedClip_, 1, std::make_pair(1u, PanoAspectRatio{16, 9}), 60, nullptr, nullptr,
         "OK",
         [](VideoDialog& d) {
             EXPECT_EQ(d.width()->text(), "1920");
             EXPECT_EQ(d.height()->text(), "1080");
             // In mode 1 the custom field takes the place of the preset list, so a rate can be
             // edited there without pressing a preset first.
             EXPECT_TRUE(d.presets()->isHidden());
             EXPECT_FALSE(d.custom()->isHidden());
             EXPECT_EQ(d.custom()->text(), "18");
             // Rate times length over 8 bits: 18,000,000 x 60 / 8 = 135,000,000 bytes. Divided by
             // 1024 x 1024 that is 128.75, so the rate counts in decimal units and the size in
             // binary ones.
             EXPECT_EQ(d.expected(), "128.75MB");
             EXPECT_TRUE(d.record().captureMode);
             EXPECT_EQ(d.record().bitRate, 18000000);
             EXPECT_EQ(d.record().trimEnd, 60.0f);
         }},
        {"custom project ratio is a size", mergedClip_, 1, std::make_pair(1u, PanoAspectRatio{1280, 720}), 10, nullptr,
         nullptr, "OK",
         [](VideoDialog& d) {
             // The pair 1280:720 is used as the pixel size itself, whereas 16:9 in the row above
             // led to 1920 x 1080.
             EXPECT_EQ(d.record().width, 1280);
             EXPECT_EQ(d.record().height, 720);
         }},
        {"235:100 both ways", mergedClip_, 1, std::make_pair(1u, PanoAspectRatio{235, 100}), 10,
         [](VideoDialog& d) {
             typeInto(d.width(), "2544");
             leave(d.width());
             // 2544 x 100 / 235 is about 1082.6, but the field must show 1080 = 135 x 8, because
             // OK refuses sides that are not divisible by 8.
             EXPECT_EQ(d.height()->text(), "1080");
             // Moves the width away from 2544, so that the value read below has to come from the
             // height edit. 1080 x 235 / 100 is 2538, and the expected 2544 is 318 x 8.
             typeInto(d.width(), "1000");
             leave(d.width());
             typeInto(d.height(), "1080");
             leave(d.height());
             EXPECT_EQ(d.width()->text(), "2544");
         },
         nullptr, "OK", [](VideoDialog& d) { EXPECT_EQ(d.record().width, 2544); }},
        {"height 0 resets, width 50 becomes 100", mergedClip_, 0, std::nullopt, 10,
         [](VideoDialog& d) {
             typeInto(d.width(), "640");
             leave(d.width());
             EXPECT_EQ(d.height()->text(), "320");
             // A zero height puts both fields back to 320 x 160 instead of deriving a zero width
             // from it.
             typeInto(d.height(), "0");
             leave(d.height());
             EXPECT_EQ(d.width()->text(), "320");
             EXPECT_EQ(d.height()->text(), "160");
             // The width is raised to 100 first and the height then follows from the raised value:
             // 100 / 2 = 50.
             typeInto(d.width(), "50");
             leave(d.width());
             EXPECT_EQ(d.width()->text(), "100");
             EXPECT_EQ(d.height()->text(), "50");
             // 100 x 50 is not divisible by 8 and OK would refuse it, so the row returns to 320 x
             // 160 before it is accepted.
             typeInto(d.width(), "320");
             leave(d.width());
         },
         nullptr, "OK", [](VideoDialog& d) { EXPECT_EQ(d.record().height, 160); }},
        {"fractional custom rate becomes 2 on leaving", mergedClip_, 0, std::nullopt, 10,
         [sourceMbps](VideoDialog& d) {
             d.pressPreset(4);
             EXPECT_FALSE(d.custom()->isHidden());
             // The field starts with the source rate in six significant digits, fraction included.
             EXPECT_EQ(d.custom()->text(), QString::number(sourceMbps, 'g', 6));
             EXPECT_EQ(d.presets()->lineEdit()->text(), "Customize");
             typeInto(d.custom(), "40");
             // The estimate follows the text before the field is left: 40,000,000 x 10 / 8 =
             // 50,000,000 bytes, which is 47.68 in units of 1024 x 1024.
             EXPECT_EQ(d.expected(), "47.68MB");
             // Puts the fractional rate back so that leaving the field has something to correct.
             // The corrected 2 then reaches the record as 2,000,000.
             d.custom()->setText(QString::number(sourceMbps, 'g', 6));
             leave(d.custom());
             EXPECT_EQ(d.custom()->text(), "2");
         },
         nullptr, "OK", [](VideoDialog& d) { EXPECT_EQ(d.record().bitRate, 2000000); }},
        {"Medium preset", mergedClip_, 0, std::nullopt, 10,
         [](VideoDialog& d) {
             d.pressPreset(2);
             EXPECT_EQ(d.presets()->lineEdit()->text(), "Medium(75Mbps)");
             EXPECT_TRUE(d.custom()->isHidden());
             // 75,000,000 x 10 / 8 = 93,750,000 bytes, which is 89.41 in units of 1024 x 1024.
             EXPECT_EQ(d.expected(), "89.41MB");
         },
         nullptr, "OK", [](VideoDialog& d) { EXPECT_EQ(d.record().bitRate, 75000000); }},
        {"original rate and folder without slash", mergedClip_, 0, std::nullopt, 10,
         [out, sourceMbps](VideoDialog& d) {
             EXPECT_EQ(d.presets()->lineEdit()->text(), QString::asprintf("Original(%.2fMbps)", sourceMbps));
             EXPECT_EQ(d.name()->text(), QFileInfo(mergedClip_).completeBaseName() + ".mp4");
             // The folder has no closing slash and the name no suffix. The check expects both to
             // be supplied in the destination, and the folder to exist on disk after OK.
             typeInto(d.folder(), out + "/new/deeper");
             typeInto(d.name(), "clip");
         },
         nullptr, "OK",
         [out, sourceMbps](VideoDialog& d) {
             EXPECT_EQ(d.record().destFile, out + "/new/deeper/clip.mp4");
             EXPECT_EQ(d.record().outputName, "clip.mp4");
             EXPECT_EQ(d.record().outputFolder, out + "/new/deeper");
             EXPECT_TRUE(QDir(out + "/new/deeper").exists());
             // Repeats the calculation in float, since the record's rate is expected to carry
             // float rounding. The same product in double could be cut to a different integer.
             EXPECT_EQ(d.record().bitRate, int64_t(float(sourceMbps) * 1000.0f * 1000.0f));
         }},
        {"folder with slash and an upper-case suffix", mergedClip_, 0, std::nullopt, 10,
         [out](VideoDialog& d) {
             // The suffix comparison is case-sensitive, so clip.MP4 still gets .mp4 appended. The
             // slash that ends the folder must not appear twice in the destination.
             d.folder()->setText(out + "/");
             typeInto(d.name(), "clip.MP4");
         },
         nullptr, "OK", [out](VideoDialog& d) { EXPECT_EQ(d.record().destFile, out + "/clip.MP4.mp4"); }},
        {"existing destination asks, Cancel keeps the dialog", mergedClip_, 0, std::nullopt, 10,
         [out](VideoDialog& d) {
             // The next row needs this file as well, so the two rows must keep their order. The
             // file is closed when `existing` goes out of scope.
             QFile existing(out + "/taken.mp4");
             ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
             typeInto(d.name(), "taken");
         },
         "The file alreay exists, continue to overwrite?", "Cancel",
         [](VideoDialog& d) { EXPECT_TRUE(d.record().destFile.isEmpty()); }},
        {"existing destination asks, OK overwrites", mergedClip_, 0, std::nullopt, 10,
         [](VideoDialog& d) { typeInto(d.name(), "taken"); }, "The file alreay exists, continue to overwrite?", "OK",
         [out](VideoDialog& d) { EXPECT_EQ(d.record().destFile, out + "/taken.mp4"); }, true},
        {"1920 x 1082 refused", mergedClip_, 0, std::nullopt, 10,
         [](VideoDialog& d) {
             // Sets both sides without leaving a field, so the height is not derived again from
             // the width. 1920 is divisible by 8 but 1082 = 135 x 8 + 2, and one bad side is
             // enough for a refusal.
             d.width()->setText("1920");
             d.height()->setText("1082");
         },
         "Width and height should be divisble by 8!", "OK",
         [](VideoDialog& d) { EXPECT_TRUE(d.record().destFile.isEmpty()); }},
        {"height 0 refused", mergedClip_, 0, std::nullopt, 10, [](VideoDialog& d) { d.height()->setText("0"); },
         "Export resolution is invalid!", "OK",
         [](VideoDialog& d) {
             // The row touches the height alone, yet the recorded width is 0 after the refusal,
             // while kind reads 3 as it does after an accepted export.
             EXPECT_EQ(d.record().width, 0);
             EXPECT_EQ(d.record().kind, 3);
         }},
        {"empty name refused", mergedClip_, 0, std::nullopt, 10, [](VideoDialog& d) { d.name()->clear(); },
         "File name or path can't be empty!", "OK", nullptr},
        {"empty custom rate refused", mergedClip_, 1, std::make_pair(1u, PanoAspectRatio{16, 9}), 10,
         [](VideoDialog& d) { d.custom()->clear(); }, "Custom bitrate shouldn't be empty!", "OK", nullptr},
        {"unreadable source", brokenClip_, 0, std::nullopt, 10,
         [](VideoDialog& d) {
             // An unreadable source yields zeros for the rate, the size and the width. The dialog
             // still opens, and the refusal comes at OK.
             EXPECT_EQ(d.presets()->lineEdit()->text(), "Original(0.00Mbps)");
             EXPECT_EQ(d.expected(), "0.00MB");
             EXPECT_EQ(d.width()->text(), "0");
         },
         "Export resolution is invalid!", "OK", [](VideoDialog& d) { EXPECT_EQ(d.record().sourceWidth, 0); }},
        {"bullet time is flat at a quarter rate", bulletClip_, 0, std::make_pair(1u, PanoAspectRatio{16, 9}), 10,
         nullptr, nullptr, "OK",
         [](VideoDialog& d) {
             // The project's 16:9 gives a flat 1920 x 1080 frame, and the rate of 7.5 is a quarter
             // of 30.
             EXPECT_EQ(d.record().width, 1920);
             EXPECT_EQ(d.record().height, 1080);
             EXPECT_FALSE(d.record().spherical);
             EXPECT_FLOAT_EQ(d.record().frameRate, 7.5f);
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_FALSE(row.source.isEmpty());
        // Projects from the previous row are dropped, and the row's own project and mode are set
        // before the dialog is constructed, so it starts from this row's state.
        studioApp()->projectManager()->removeAllProjects();
        if (row.project) projectFor(row.source, row.project->first, row.project->second);
        studioApp()->setPreviewerMode(row.mode);
        VideoExportSettings dialog(row.source, 0, row.end, nullptr);
        VideoDialog d{dialog};
        ASSERT_TRUE(showAndWait(&dialog));
        EXPECT_EQ(dialog.windowTitle(), "Video Export Settings");
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(d.record().sourceFile, row.source);
        if (row.act) row.act(d);
        // Grabbed before OK, while the dialog is still on screen. The number is padded to two
        // digits: the first row gives video_01.
        saveGrab(&dialog, QString("video_%1").arg(++index, 2, 10, QChar('0')));

        vel_testing::ModalBoxResponder responder;
        // click() runs the OK handler before it returns, so the responder must be armed beforehand
        // to meet the message box.
        if (row.refusal) responder.arm(row.answer);
        child<QPushButton>(dialog, "videoOkButton")->click();
        if (row.refusal) {
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, row.refusal);
            EXPECT_EQ(responder.seen().title, QCoreApplication::applicationName());
            // A refusal leaves the dialog open and not accepted. The overwrite question answered
            // with OK is the row where a box appears and the dialog is accepted all the same.
            EXPECT_EQ(dialog.isVisible(), !row.acceptedAfterAnswer);
            EXPECT_EQ(dialog.result() == QDialog::Accepted, row.acceptedAfterAnswer);
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        // The dialog lives until the end of the iteration, so its record can still be read after
        // it has been accepted.
        if (row.check) row.check(d);
    }
}

// Picks `folder` in the next folder dialog, inside its own event loop, as a user would.
class FolderDialogAnswer : public QObject {
public:
    // A filter on the application object sees the events of other objects too, so the dialog need
    // not be known in advance. The QObject destructor removes the filter.
    explicit FolderDialogAnswer(QString folder) : folder(std::move(folder)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        // `shown` limits the answer to the first file dialog and lets the test confirm that one
        // appeared.
        if (!shown && dialog && event->type() == QEvent::Show) {
            shown = true;
            QPointer<QFileDialog> target(dialog);
            // The zero timer delays the answer until the dialog's event loop runs, after the Show
            // event is done. The timer is dropped with this object, and the QPointer covers a
            // dialog deleted in the meantime.
            QTimer::singleShot(0, this, [this, target] {
                if (!target) return;
                target->setDirectory(folder);
                // QFileDialog::accept is protected, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(target, "accept");
            });
        }
        return false;
    }
    QString folder;
    bool shown = false;
};

// The proposed name is free in the folder shown: a folder chosen later gets a name of its own,
// unless the user typed one.
TEST_F(ExportDialogsTest, TheProposedNameFollowsTheChosenFolder) {
    const QString fresh = outDir_ + "/fresh";
    ASSERT_TRUE(QDir().mkpath(fresh));
    struct Case {
        const char* label;
        QString source;
        QString suffix;
        bool typed;  // the user typed a name before choosing the folder
    };
    const Case cases[] = {
        {"video", mergedClip_, ".mp4", false},
        {"video, typed name", mergedClip_, ".mp4", true},
        {"photo", photo_, ".jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString base = QFileInfo(c.source).completeBaseName();
        // Takes the plain name in the starting folder, so the dialog has to propose a numbered
        // one: clip.mp4 would become clip(1).mp4.
        QFile taken(outDir_ + "/" + base + c.suffix);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.close();
        std::unique_ptr<QDialog> dialog;
        if (c.suffix == ".mp4") {
            dialog = std::make_unique<VideoExportSettings>(c.source, 0, 10, nullptr);
        } else {
            dialog = std::make_unique<studio::ImageExportDialog>(c.source, nullptr);
        }
        ASSERT_TRUE(showAndWait(dialog.get()));
        auto* name = child<QLineEdit>(*dialog, "fileName");
        EXPECT_EQ(name->text(), base + "(1)" + c.suffix);
        if (c.typed) typeInto(name, "mine" + c.suffix);
        // Must exist before click(), because the folder dialog opens and is answered before
        // click() returns.
        FolderDialogAnswer answer(fresh);
        const char* browse = c.suffix == ".mp4" ? "changeVideoDirectory" : "changeImageDirectory";
        child<QPushButton>(*dialog, browse)->click();
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(child<QLineEdit>(*dialog, "filePath")->text(), fresh);
        // The plain name is free in the new folder, so the (1) goes away; a typed name stays as
        // typed.
        EXPECT_EQ(name->text(), c.typed ? "mine" + c.suffix : base + c.suffix);
        // Puts the last visited folder back, since the next case expects its dialog to start in
        // outDir_, where the plain name is taken.
        studio::WorkspaceSettings::instance()->setLastVisitDir(outDir_);
    }
}

TEST_F(ExportDialogsTest, VideoExportDialogWearsTheStyleSheetAndCancels) {
    VideoExportSettings dialog(mergedClip_, 0, 10, nullptr);
    ASSERT_TRUE(showAndWait(&dialog));
    // A check on the rendered colour shows that the style sheet really reaches the button, which
    // its object name alone would not.
    const QColor ok(buttonColour(child<QPushButton>(dialog, "videoOkButton")));
    EXPECT_EQ(ok, QColor(0xFF, 0xD2, 0x00));
    child<QPushButton>(dialog, "videoCancelButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.exportParam()->destFile.isEmpty());
}

}  // namespace
}  // namespace vel_testing
