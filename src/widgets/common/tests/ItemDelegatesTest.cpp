// Footage rows: no focus frame on the focused row, editing in a left-aligned line edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

#include "WidgetTestSupport.h"
#include "widgets/common/AbstractNoFocusDelegate.h"
#include "widgets/common/FootageDelegate.h"

using studio::FootageDelegate;

namespace {

struct FootageRowsTest : ::testing::Test {
    FootageRowsTest() : model(QStringList({"IMG_0001.velv", "IMG_0002.velv"})) {
        vel_testing::parkPointer();
        view.setModel(&model);
        view.setGeometry(40, 40, 240, 120);
        view.setItemDelegate(&delegate);
    }

    // Row 0 painted with the keyboard focus on it and without.
    std::pair<QImage, QImage> focusedAndUnfocused() {
        const QRect row = view.visualRect(model.index(0, 0));
        // Qt's own activation, not the X server's: another test's window may take the server's focus.
        QApplication::setActiveWindow(&view);
        view.setFocus();
        EXPECT_TRUE(vel_testing::PumpUntil([&] { return view.hasFocus(); }, 5000));
        const QImage focused = vel_testing::grabImage(view.viewport()).copy(row);
        view.clearFocus();
        EXPECT_TRUE(vel_testing::PumpUntil([&] { return !view.hasFocus(); }, 5000));
        const QImage unfocused = vel_testing::grabImage(view.viewport()).copy(row);
        return {focused, unfocused};
    }

    QStringListModel model;
    FootageDelegate delegate;
    QListView view;
};

}  // namespace

TEST_F(FootageRowsTest, TheFocusedRowShowsNoFocusFrame) {
    ASSERT_TRUE(vel_testing::showAndWait(&view));
    view.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    const auto mine = focusedAndUnfocused();
    EXPECT_TRUE(mine.first == mine.second);

    // The plain delegate draws a frame on the same row, so the comparison can see one.
    QStyledItemDelegate plain;
    view.setItemDelegate(&plain);
    const auto theirs = focusedAndUnfocused();
    EXPECT_FALSE(theirs.first == theirs.second);
    view.setItemDelegate(&delegate);
}

TEST_F(FootageRowsTest, EditingARowOpensALeftAlignedLineEdit) {
    ASSERT_TRUE(vel_testing::showAndWait(&view));
    view.edit(model.index(1, 0));
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->alignment() & Qt::AlignLeft);
    EXPECT_EQ(editor->text(), QStringLiteral("IMG_0002.velv"));
}

TEST(AbstractNoFocusDelegate, NoFocusOptionClearsOnlyTheFocusState) {
    studio::AbstractNoFocusDelegate delegate;
    QStyleOptionViewItem option;
    option.state = QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_Enabled;
    option.rect = QRect(1, 2, 30, 40);
    const QStyleOptionViewItem copy = delegate.noFocusOption(option);
    EXPECT_EQ(copy.state, QStyle::State_Selected | QStyle::State_Enabled);
    EXPECT_EQ(copy.rect, option.rect);
    EXPECT_TRUE(option.state & QStyle::State_HasFocus);
}
