/*
 * Checks that the codec settings dialog writes to WorkspaceSettings as its widgets change, not
 * when it is closed. The fixture puts five settings to known values before each test, since they
 * live in a singleton that outlasts the dialogs. The tests then cover opening without writing, the
 * warnings that guard the hardware boxes, changes that survive Escape, and the switching of pages.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest/QTest>

#include "DialogsTestSupport.h"
#include "ModalBoxResponder.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/dialogs/CodecSettingDialog.h"

namespace {

using studio::CodecSettingDialog;
using studio::WorkspaceSettings;
using vel_testing::settingsBytes;

// Searches the whole widget tree, so widgets on a hidden page are found as well. ASSERT cannot be
// used in a function that returns a value, so a missing or differently typed widget is reported by
// name and comes back as null.
template <typename T>
T* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class CodecSettingDialogTest : public ::testing::Test {
protected:
    // The hardware flags start off, so the first click on such a box is one that checks it.
    void SetUp() override {
        WorkspaceSettings* s = WorkspaceSettings::instance();
        s->setHardwareDecodingExport(false);
        s->setHardwareEncodingExport(false);
        s->setHardwareDecodingPreview(false);
        s->setCudaAccel(true);
        s->setMaxExporterThread(1);
    }

    // Clicks 6 pixels from the left edge at mid height, on the indicator. The default position is
    // the widget's centre, which can lie beyond the label when a layout stretches the box.
    void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
};

TEST_F(CodecSettingDialogTest, OpeningAndClosingWritesNothingAndShowsTheClampedLimit) {
    // 9 is above what the spin box accepts. It will show 5, and that clamping must not be written
    // back as if the user had chosen it.
    WorkspaceSettings::instance()->setMaxExporterThread(9);
    WorkspaceSettings::instance()->setHardwareDecodingPreview(true);
    const QByteArray before = settingsBytes();
    // An unreadable file also gives an empty array, and two empty arrays would compare equal at
    // the end and prove nothing.
    ASSERT_FALSE(before.isEmpty());
    {
        CodecSettingDialog dialog(0, nullptr);
        ASSERT_TRUE(vel_testing::showAndWait(&dialog));
        EXPECT_EQ(child<QSpinBox>(dialog, "exporterCountSpinBox")->value(), 5);
        EXPECT_TRUE(child<QCheckBox>(dialog, "playerHwDec")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, "useCUDA")->isChecked());
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
        EXPECT_EQ(dialog.windowTitle(), "Settings");
        vel_testing::saveGrab(&dialog, "codec_settings");
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Compared after the dialog's scope has closed, so anything written by its destructor would be
    // noticed too.
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_EQ(WorkspaceSettings::instance()->maxExporterThread(), 9);
}

TEST_F(CodecSettingDialogTest, HardwareBoxesStoreTrueOnlyAfterTheWarningIsConfirmed) {
    struct Row {
        const char* box;
        const char* warning;
        // A pointer to the getter, so one loop can read a different setting per row. The call
        // needs the parentheses in (s->*row.stored)(), because a call binds tighter than ->*.
        bool (WorkspaceSettings::*stored)() const;
    };
    const Row rows[] = {
        {"exporterHwEnc", "Do not support 4K hardware encoding for exporter.",
         &WorkspaceSettings::hardwareEncodingExport},
        {"exporterHwDec", "Do not support 4K hardware decoding for exporter.",
         &WorkspaceSettings::hardwareDecodingExport},
        {"playerHwDec", "Do not support 4K hardware decoding for player.", &WorkspaceSettings::hardwareDecodingPreview},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        CodecSettingDialog dialog(0, nullptr);
        ASSERT_TRUE(vel_testing::showAndWait(&dialog));
        QCheckBox* box = child<QCheckBox>(dialog, row.box);
        WorkspaceSettings* s = WorkspaceSettings::instance();

        vel_testing::ModalBoxResponder responder;
        // Cancel comes first: the box must go back to unchecked and the setting stay false, which
        // also leaves the state that the confirmed click needs.
        responder.arm("Cancel");
        clickBox(box);
        ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
        EXPECT_EQ(responder.seen().text, row.warning);
        EXPECT_EQ(responder.seen().title, QCoreApplication::applicationName());
        EXPECT_EQ(responder.seen().buttons, QStringList({"Ok", "Cancel"}));
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE((s->*row.stored)());

        responder.arm("Ok");
        clickBox(box);
        ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE((s->*row.stored)());

        // Unchecking asks nothing: an armed responder stays unanswered.
        responder.arm("Ok");
        clickBox(box);
        EXPECT_FALSE(box->isChecked());
        // The row ends with its setting false again, so the next row's dialog opens with the
        // hardware boxes off.
        EXPECT_FALSE((s->*row.stored)());
        EXPECT_FALSE(responder.answered());
    }
}

TEST_F(CodecSettingDialogTest, LimitAndCudaAreStoredAtOnceAndEscapeKeepsThem) {
    // The first argument picks the opening page: 1 here shows stack index 1, while the other tests
    // pass 0.
    CodecSettingDialog dialog(1, nullptr);
    ASSERT_TRUE(vel_testing::showAndWait(&dialog));
    EXPECT_EQ(child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(), 1);
    child<QSpinBox>(dialog, "exporterCountSpinBox")->setValue(3);
    // Read back with the dialog still open and OK not pressed, so the value was stored by the
    // change itself.
    EXPECT_EQ(WorkspaceSettings::instance()->maxExporterThread(), 3);
    child<QCheckBox>(dialog, "useCUDA")->setChecked(false);
    EXPECT_FALSE(WorkspaceSettings::instance()->cudaAccel());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Escape rejects the dialog but undoes nothing: 3 remains, not the 1 from SetUp.
    EXPECT_EQ(WorkspaceSettings::instance()->maxExporterThread(), 3);
    EXPECT_FALSE(WorkspaceSettings::instance()->cudaAccel());
}

TEST_F(CodecSettingDialogTest, PagesChangeOnPressNotOnKeyboardSelection) {
    CodecSettingDialog dialog(0, nullptr);
    ASSERT_TRUE(vel_testing::showAndWait(&dialog));
    auto* list = child<QListWidget>(dialog, "pageList");
    auto* stack = child<QStackedWidget>(dialog, "stackedWidget");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Media Codec");
    EXPECT_EQ(list->item(1)->text(), "Misc");

    // Mouse events go to the viewport, whose coordinates visualItemRect uses.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(stack->currentIndex(), 1);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(stack->currentIndex(), 0);

    // Row 0 was current after the last press, so this really moves the selection, without a mouse
    // press. The stack must stay on page 0.
    list->setCurrentRow(1);
    EXPECT_EQ(stack->currentIndex(), 0);

    child<QPushButton>(dialog, "settingsOkButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
