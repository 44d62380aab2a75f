/*
 * Drives the batch export dialog through its widgets and checks what reaches its parameter record
 * and the shared WorkspaceSettings. In the first test a table of rows feeds one loop: a row opens
 * a new dialog, acts on it, presses OK and expects either acceptance or a particular message box.
 * The second test measures the combo box entries against the space they are drawn in, and the last
 * follows choices that are stored as soon as they change. The settings are a singleton, so a value
 * stored by one row or test stays for the next unless it is set again.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest/QTest>
#include <functional>

#include "DialogsTestSupport.h"
#include "ExportDialogsFixture.h"
#include "ModalBoxResponder.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/common/TextFit.h"
#include "widgets/dialogs/BatchExportDialog.h"

namespace vel_testing {
namespace {

using studio::BatchExportDialog;
using studio::WorkspaceSettings;

// Finds the widgets by object name on every call and caches nothing. It holds only a reference, so
// the dialog must outlive it. record() dereferences params() without a check, and the tests rely
// on that also before an accepted OK, after a refusal and after Cancel.
struct BatchDialog {
    BatchExportDialog& dialog;
    QComboBox* sizes() { return child<QComboBox>(dialog, "videoResCombobox"); }
    QComboBox* rates() { return child<QComboBox>(dialog, "targetBitrate"); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(dialog, name); }
    QCheckBox* box(const char* name) { return child<QCheckBox>(dialog, name); }
    QRadioButton* radio(const char* name) { return child<QRadioButton>(dialog, name); }
    QListWidget* pages() { return child<QListWidget>(dialog, "batchPageListWidget"); }
    int page() { return child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(); }
    BatchExportParams& record() { return *dialog.params(); }
    // Focus moves to the combo before the index changes, the order a user's click would give.
    // setCurrentIndex signals a change only when the index differs, so choosing the current entry
    // triggers nothing.
    void choose(QComboBox* combo, int index) {
        combo->setFocus();
        combo->setCurrentIndex(index);
    }
};

// One scenario of the table. A null refusal means OK must accept the dialog; otherwise it is the
// exact text of the expected message box. act runs before OK and check after it, whether the
// dialog accepted or refused, and either may be left empty.
struct Row {
    const char* label;
    bool hasImages = true;
    bool hasVideos = true;
    std::function<void(BatchDialog&)> act;
    const char* refusal = nullptr;
    std::function<void(BatchDialog&)> check;
};

TEST_F(ExportDialogsTest, BatchExportDialogFillsTheRecordOrRefuses) {
    // A local copy for the lambdas to capture by value; using the member in them would need a
    // captured this.
    const QString out = outDir_;
    const std::vector<Row> rows = {
        {"videos only", false, true,
         [](BatchDialog& d) {
             // ASSERT in a lambda leaves only the lambda, not the test. It is needed here because
             // item(0) is dereferenced next.
             ASSERT_EQ(d.pages()->count(), 1);
             EXPECT_EQ(d.pages()->item(0)->text(), "Panoramic Videos");
             EXPECT_EQ(d.page(), 0);
         },
         nullptr,
         [out](BatchDialog& d) {
             // With the size and rate boxes left as they open, the record carries 0 for them
             // instead of a concrete size or rate.
             EXPECT_EQ(d.record().videoWidth, 0);
             EXPECT_EQ(d.record().videoBitrate, 0);
             EXPECT_EQ(d.record().imageWidth, 0);
             // Nothing was typed, so both destinations show the folder that SetUp stored as the
             // last visited one. The image folder is filled even though this dialog has no images.
             EXPECT_EQ(d.record().videoOutputDir, out);
             EXPECT_EQ(d.record().imageOutputDir, out);
             EXPECT_FALSE(d.record().videoOpticalflowEnabled);
         }},
        {"photos only still fills the video part", true, false,
         [](BatchDialog& d) {
             ASSERT_EQ(d.pages()->count(), 1);
             EXPECT_EQ(d.pages()->item(0)->text(), "Panoramic Images");
             // The list has a single row here, yet the photo page keeps index 1 in the stack: a
             // list row and a stack index are not interchangeable when one kind of media is
             // absent.
             EXPECT_EQ(d.page(), 1);
         },
         nullptr,
         [out](BatchDialog& d) {
             EXPECT_EQ(d.record().videoOutputDir, out);
             EXPECT_FALSE(d.record().videoLogoPath.isEmpty());
         }},
        {"custom width 1000 refused", true, true,
         [](BatchDialog& d) {
             // Entry 3 is the custom size, which reveals the width and height fields.
             d.choose(d.sizes(), 3);
             EXPECT_FALSE(d.edit("customVideoWidth")->parentWidget()->isHidden());
             typeInto(d.edit("customVideoWidth"), "1000");
             // The height follows as half the width. 1000 is divisible by 8 (125 times) but 500 is
             // not (62.5), so it is the derived height that causes the refusal.
             EXPECT_EQ(d.edit("customVideoHeight")->text(), "500");
         },
         "Width and height should be divisble by 8!", [](BatchDialog& d) { EXPECT_EQ(d.record().videoWidth, 0); }},
        {"custom width 1440", true, true,
         [](BatchDialog& d) {
             d.choose(d.sizes(), 3);
             typeInto(d.edit("customVideoWidth"), "1440");
             // 1440 / 2 = 720, and both pass the rule of eight: 180 and 90 times.
             EXPECT_EQ(d.edit("customVideoHeight")->text(), "720");
         },
         nullptr,
         [](BatchDialog& d) {
             EXPECT_EQ(d.record().videoWidth, 1440);
             EXPECT_EQ(d.record().videoHeight, 720);
         }},
        {"4K ignores the custom fields", true, true,
         [](BatchDialog& d) {
             d.choose(d.sizes(), 3);
             // This width would be refused if the custom entry were still chosen. It stays in the
             // hidden field, so acceptance shows that the check looks at the chosen entry first.
             typeInto(d.edit("customVideoWidth"), "1000");
             d.choose(d.sizes(), 1);
             EXPECT_TRUE(d.edit("customVideoWidth")->parentWidget()->isHidden());
         },
         nullptr,
         [](BatchDialog& d) {
             EXPECT_EQ(d.record().videoWidth, 3840);
             EXPECT_EQ(d.record().videoHeight, 1920);
         }},
        {"3K", true, true, [](BatchDialog& d) { d.choose(d.sizes(), 2); }, nullptr,
         [](BatchDialog& d) { EXPECT_EQ(d.record().videoWidth, 2880); }},
        {"empty custom width refused on the photo page", true, true,
         [](BatchDialog& d) {
             d.choose(d.sizes(), 3);
             QListWidget* pages = d.pages();
             // Item views take mouse events on their viewport, and visualItemRect is in viewport
             // coordinates, so the press goes there and not to the list itself.
             QTest::mousePress(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(1)).center());
             QTest::mouseRelease(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(1)).center());
             // OK is pressed while the photo page shows, and the video size is still checked:
             // validation covers both pages, not just the visible one.
             EXPECT_EQ(d.page(), 1);
         },
         "Custom video resolution can't be empty!",
         [](BatchDialog& d) { EXPECT_EQ(d.record().videoOutputDir, QString()); }},
        {"Medium rate", true, true, [](BatchDialog& d) { d.choose(d.rates(), 2); }, nullptr,
         [](BatchDialog& d) { EXPECT_EQ(d.record().videoBitrate, 75000000); }},
        {"custom rate 1000", true, true,
         [](BatchDialog& d) {
             // Entry 4 is the custom rate. The typed number is multiplied by 1000000 for the
             // record, so 1000 becomes 1000000000, which still fits in 32 bits.
             d.choose(d.rates(), 4);
             EXPECT_FALSE(d.edit("customBitrate")->isHidden());
             typeInto(d.edit("customBitrate"), "1000");
         },
         nullptr, [](BatchDialog& d) { EXPECT_EQ(d.record().videoBitrate, 1000000000); }},
        {"custom rate 9999 in 64 bits", true, true,
         [](BatchDialog& d) {
             d.choose(d.rates(), 4);
             typeInto(d.edit("customBitrate"), "9999");
             // Reading the text back proves that the field took all four digits; a limit that
             // dropped one would otherwise look like a wrong multiplication.
             EXPECT_EQ(d.edit("customBitrate")->text(), "9999");
         },
         nullptr, [](BatchDialog& d) { EXPECT_EQ(d.record().videoBitrate, int64_t(9999) * 1000000); }},
        {"empty custom rate refused", true, true, [](BatchDialog& d) { d.choose(d.rates(), 4); },
         "Custom video bitrate can't be empty!", nullptr},
        {"photo 4K", true, true, [](BatchDialog& d) { d.radio("radioButton4k")->click(); }, nullptr,
         [](BatchDialog& d) { EXPECT_EQ(d.record().imageHeight, 1920); }},
        {"photo 2K", true, true, [](BatchDialog& d) { d.radio("radioButton2k")->click(); }, nullptr,
         [](BatchDialog& d) {
             EXPECT_EQ(d.record().imageWidth, 1920);
             EXPECT_EQ(d.record().imageHeight, 960);
         }},
        {"photo custom 101", true, true,
         [](BatchDialog& d) {
             d.radio("radioButtonCustom")->click();
             EXPECT_FALSE(d.edit("customImageWidth")->parentWidget()->isHidden());
             typeInto(d.edit("customImageWidth"), "101");
             // Halving rounds down: 101 / 2 gives 50. Neither number is divisible by 8 and the
             // dialog still accepts, so the rule for video sizes does not apply to photos.
             EXPECT_EQ(d.edit("customImageHeight")->text(), "50");
         },
         nullptr,
         [](BatchDialog& d) {
             EXPECT_EQ(d.record().imageWidth, 101);
             EXPECT_EQ(d.record().imageHeight, 50);
         }},
        {"photo custom 0", true, true,
         [](BatchDialog& d) {
             d.radio("radioButtonCustom")->click();
             // Zero is accepted and recorded as 0 by 0; for photos it is the empty field that is
             // refused.
             typeInto(d.edit("customImageWidth"), "0");
         },
         nullptr,
         [](BatchDialog& d) {
             EXPECT_EQ(d.record().imageWidth, 0);
             EXPECT_EQ(d.record().imageHeight, 0);
         }},
        {"empty custom photo width refused", true, true, [](BatchDialog& d) { d.radio("radioButtonCustom")->click(); },
         "Custom image resolution can't be empty!", nullptr},
        {"empty destination refused", true, true, [](BatchDialog& d) { d.edit("imageDestDir")->clear(); },
         "Destination directory can't be empty!", nullptr},
        {"missing folders are made", true, true,
         [out](BatchDialog& d) {
             // SetUp emptied the output folder, so the parent "batch" is absent too and the whole
             // path has to be created, not just its last level.
             typeInto(d.edit("videoDestDir"), out + "/batch/videos");
             typeInto(d.edit("imageDestDir"), out + "/batch/images");
         },
         nullptr,
         [out](BatchDialog& d) {
             EXPECT_TRUE(QDir(out + "/batch/videos").exists());
             EXPECT_TRUE(QDir(out + "/batch/images").exists());
             EXPECT_EQ(d.record().imageOutputDir, out + "/batch/images");
         }},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new dialog per row keeps widget state apart, but SetUp runs once for the whole table:
        // settings and output folder carry over from row to row.
        BatchExportDialog dialog(row.hasImages, row.hasVideos, nullptr);
        BatchDialog d{dialog};
        // A failure here ends the whole test, so the remaining rows do not run.
        ASSERT_TRUE(showAndWait(&dialog));
        EXPECT_EQ(dialog.windowTitle(), "Batch Exporting Settings");
        if (row.act) row.act(d);
        // Pads the row number to two digits, as in batch_01, so the saved pictures sort in table
        // order.
        saveGrab(&dialog, QString("batch_%1").arg(++index, 2, 10, QChar('0')));

        vel_testing::ModalBoxResponder responder;
        // Armed before the click so that the answer is ready when the box opens, even while the
        // box blocks inside click().
        if (row.refusal) responder.arm("OK");
        child<QPushButton>(dialog, "batchOkButton")->click();
        if (row.refusal) {
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, row.refusal);
            EXPECT_EQ(responder.seen().title, QCoreApplication::applicationName());
            EXPECT_TRUE(dialog.isVisible());
            // Nothing of the record was written; OK runs every check again.
            EXPECT_EQ(d.record().videoOutputDir, QString());
            EXPECT_EQ(d.record().videoBitrate, 0);
            responder.arm("OK");
            child<QPushButton>(dialog, "batchOkButton")->click();
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, row.refusal);
        } else {
            // Accepting hides the dialog but does not destroy it, so the record can still be read
            // by the row's check.
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        if (row.check) row.check(d);
    }
}

// Every entry of the two combo boxes reads whole, in the closed box and in its open list.
TEST_F(ExportDialogsTest, BatchExportCombosShowTheirEntriesWhole) {
    BatchExportDialog dialog(true, true, nullptr);
    ASSERT_TRUE(showAndWait(&dialog));
    for (const char* name : {"videoResCombobox", "targetBitrate"}) {
        SCOPED_TRACE(name);
        auto* combo = child<QComboBox>(dialog, name);
        // Walks from the last entry to the first, so the box ends on entry 0, which the grab and
        // the opened list then show.
        for (int i = combo->count() - 1; i >= 0; --i) {
            const QString text = combo->itemText(i);
            combo->setCurrentIndex(i);
            // Lets pending layout work triggered by the new choice finish before any geometry is
            // read.
            QCoreApplication::processEvents();
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentText = text;
            // The style decides how much room the frame and the arrow take, so the text area is
            // asked from it instead of being derived from the box's width.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            // The label keeps a few pixels from the field's edges.
            EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
        }
        saveGrab(&dialog, QString("batch_chosen_last_%1").arg(name));
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The viewport's width means something only once the list is laid out on screen, so the
        // test waits for it, up to 5000 ms.
        ASSERT_TRUE(vel_testing::PumpUntil([view] { return view->isVisible(); }, 5000));
        saveGrab(view->window(), QString("batch_popup_%1").arg(name));
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            // The text and the item's margins of about 8 pixels on both sides, as the lists draw them.
            EXPECT_LE(view->fontMetrics().horizontalAdvance(text) + 24, view->viewport()->width())
                << text.toStdString();
        }
        combo->hidePopup();
    }
}

TEST_F(ExportDialogsTest, BatchExportDialogStoresItsChoicesAsTheyChange) {
    WorkspaceSettings* s = WorkspaceSettings::instance();
    // These must be set before the dialog is built, because its opening state is checked against
    // them: lock on, both watermarks off, slider at 53.
    s->setBatchVideoStabEnabled(true);
    s->setBatchVideoLockDirectionEnabled(true);
    s->setBatchVideoLogoEnabled(false);
    s->setBatchImageLogoEnabled(false);
    s->setBatchVideoLogoSize(0.53f);
    s->setLanguage("zh");
    {
        BatchExportDialog dialog(true, true, nullptr);
        BatchDialog d{dialog};
        ASSERT_TRUE(showAndWait(&dialog));
        EXPECT_EQ(QColor(buttonColour(child<QPushButton>(dialog, "batchOkButton"))), QColor(255, 210, 0));

        // Stabilisation off clears and stores the lock; on again leaves it unchecked.
        QCheckBox* lock = d.box("videoLockDirection");
        EXPECT_TRUE(lock->isChecked());
        EXPECT_TRUE(lock->isEnabled());
        d.box("useVideoStabilization")->click();
        EXPECT_FALSE(lock->isChecked());
        EXPECT_FALSE(lock->isEnabled());
        EXPECT_FALSE(s->batchVideoStabEnabled());
        EXPECT_FALSE(s->batchVideoLockDirectionEnabled());
        d.box("useVideoStabilization")->click();
        EXPECT_TRUE(lock->isEnabled());
        EXPECT_FALSE(lock->isChecked());
        EXPECT_TRUE(s->batchVideoStabEnabled());
        lock->click();
        EXPECT_TRUE(s->batchVideoLockDirectionEnabled());

        // Slider and size text follow the stored fraction.
        QSlider* slider = child<QSlider>(dialog, "videoLogoSlider");
        // 0.53f is slightly less than 0.53, so cutting off the decimals of 100 times it would give
        // 52. Seeing 53 requires rounding.
        EXPECT_EQ(slider->value(), 53);
        EXPECT_EQ(d.edit("videoLogoSize")->text(), "53%");
        EXPECT_FALSE(slider->isEnabled());
        d.box("useVideoWatermark")->click();
        EXPECT_TRUE(s->batchVideoLogoEnabled());
        EXPECT_TRUE(slider->isEnabled());
        slider->setValue(1);
        EXPECT_EQ(d.edit("videoLogoSize")->text(), "1%");
        // The slider counts whole percent and the setting holds a fraction: 1 becomes 0.01. The
        // comparison tolerates float rounding.
        EXPECT_FLOAT_EQ(s->batchVideoLogoSize(), 0.01f);

        // Reset takes the logo of the language.
        child<QPushButton>(dialog, "resetVideoLogo")->click();
        EXPECT_TRUE(s->batchVideoLogoPath().endsWith("zh_logo.png")) << s->batchVideoLogoPath().toStdString();
        // Changed while the dialog is open: the image reset further down must give the English
        // logo, so the language is read at the press and not when the dialog is built.
        s->setLanguage("en");
        // Makes sure the box starts off, so that the first click of the loop switches it on.
        d.box("useImageWatermark")->setChecked(false);

        // The photo watermark note shows each time it is switched on, never when switched off.
        vel_testing::ModalBoxResponder responder;
        // Two rounds, because a note shown just once per dialog would pass a single one.
        for (int i = 0; i < 2; ++i) {
            responder.arm("OK");
            d.box("useImageWatermark")->click();
            ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
            EXPECT_EQ(responder.seen().text, "Bottom logo will only apply on jpeg file. Raw file won't be affected!");
            EXPECT_EQ(responder.seen().icon, QMessageBox::Information);
            EXPECT_TRUE(s->batchImageLogoEnabled());
            responder.arm("OK");
            d.box("useImageWatermark")->click();
            // answered() was true before arm(), so false here means that arming cleared it and
            // that this click opened no box.
            EXPECT_FALSE(responder.answered());
            EXPECT_FALSE(s->batchImageLogoEnabled());
        }
        // Leaves the watermark on, which the checks after Cancel and the second dialog depend on.
        responder.arm("OK");
        d.box("useImageWatermark")->click();
        ASSERT_TRUE(responder.waitAnswered());
        child<QPushButton>(dialog, "resetImageLogo")->click();
        EXPECT_TRUE(s->batchImageLogoPath().endsWith("en_logo.png"));
        saveGrab(&dialog, "batch_choices");

        // Cancel keeps what was stored.
        child<QPushButton>(dialog, "batchCancelButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // The record stays empty, unlike the settings, which the clicks above already wrote.
        EXPECT_EQ(d.record().videoOutputDir, QString());
    }
    EXPECT_TRUE(s->batchVideoLogoEnabled());
    EXPECT_TRUE(s->batchImageLogoEnabled());

    // A stored stabilisation off shows the lock unchecked and disabled; a stored note-worthy
    // watermark opens without the note.
    s->setBatchVideoStabEnabled(false);
    // A contradictory pair, written directly to the settings: the lock is stored as on while
    // stabilisation is off. The dialog must let stabilisation decide.
    s->setBatchVideoLockDirectionEnabled(true);
    BatchExportDialog dialog(true, true, nullptr);
    BatchDialog d{dialog};
    // This dialog is never shown, so the states checked here come from its constructor alone. No
    // responder is armed either, since a stored watermark must not raise the note.
    EXPECT_FALSE(d.box("videoLockDirection")->isChecked());
    EXPECT_FALSE(d.box("videoLockDirection")->isEnabled());
    EXPECT_TRUE(d.box("useImageWatermark")->isChecked());
    // The settings outlive this test, so these four flags are put to fixed values for whatever
    // runs next.
    s->setBatchVideoStabEnabled(true);
    s->setBatchVideoLockDirectionEnabled(false);
    s->setBatchVideoLogoEnabled(false);
    s->setBatchImageLogoEnabled(false);
}

}  // namespace
}  // namespace vel_testing
