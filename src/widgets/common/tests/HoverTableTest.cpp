// Hover table of the export task list, wired as the task list wires it: button geometry,
// clicks, cursor and tool tips, the hovered row's look and the absence of focus frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/common/CustomTableView.h"
#include "widgets/common/CustomTableViewDelegate.h"

using vel_testing::near;

namespace {

// Pictures of the test resource (":/dialog/...") and the hover look of the view's style sheet.
const QColor kFolder(0, 0, 255);
const QColor kFolderHover(0, 255, 255);
const QColor kFolderPressed(255, 0, 255);
const QColor kClose(255, 0, 0);
// Has to equal the item:hover colour in the fixture's style sheet.
const QColor kRowHover(0, 160, 0);

// Sets up three rows of 30 px and columns of 80, 80, 80 and 100 px. That is 340 x 90 px in a view
// of 360 x 120, so no cell needs scrolling and a strip without rows stays free at the bottom. The
// buttons sit in column 3.
struct HoverTableTest : ::testing::Test {
    HoverTableTest() {
        vel_testing::parkPointer();
        model.setRowCount(3);
        model.setColumnCount(4);
        view.setModel(&model);
        view.setStyleSheet(
            QStringLiteral("QTableView{background-color:white;border:none;}"
                           "QTableView::item:hover{background-color:rgb(0,160,0);}"));
        view.setShowGrid(false);
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        // Lowered first, so that a style's larger minimum section size cannot raise the 30 px rows
        // that the expected coordinates rest on.
        view.verticalHeader()->setMinimumSectionSize(1);
        view.verticalHeader()->setDefaultSectionSize(30);
        for (int c = 0; c < 3; ++c) {
            view.setColumnWidth(c, 80);
        }
        view.setColumnWidth(3, 100);
        view.setGeometry(20, 20, 360, 120);

        // The task list's wiring.
        delegate.reset(new CustomTableViewDelegate(&view));
        // Without tracking, a widget gets move events only while a mouse button is held, and
        // hovering would go unnoticed.
        view.setMouseTracking(true);
        view.setItemDelegate(delegate.get());
        QObject::connect(&view, &CustomTableView::hoverIndexChanged, delegate.get(),
                         &CustomTableViewDelegate::onHoverIndexChanged);
    }

    ~HoverTableTest() override {
        // Override cursors form a stack that belongs to the application, so whatever a test leaves
        // there would reach the next one; the loop empties it.
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
        QToolTip::hideText();
    }

    QRect cell(int row, int column) const { return view.visualRect(model.index(row, column)); }
    QPoint buttonCentre(int row, int i) const { return delegate->buttonRect(cell(row, 3), i).center(); }

    // Goes to the viewport, because that is where an item view receives its mouse events and what
    // its cell coordinates refer to.
    void moveTo(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }

    QImage grab() { return vel_testing::grabImage(view.viewport()); }

    static Qt::CursorShape overrideShape() {
        // BitmapCursor stands for no override at all, so a comparison with the hand cursor fails
        // cleanly instead of following a null pointer.
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor;
    }

    // Members are destroyed in reverse order, so the view goes first, while the delegate and the
    // model it points to still exist. Moving the view above them would break that.
    std::unique_ptr<CustomTableViewDelegate> delegate;  // no parent, as the task list makes it
    QStandardItemModel model;
    CustomTableView view;
};

}  // namespace

TEST_F(HoverTableTest, OperationCellHoldsTwoCentredButtons) {
    ASSERT_EQ(cell(0, 3).size(), QSize(100, 30));
    const QRect origin(0, 0, 100, 30);
    // Two 16 px buttons with a 5 px gap take 37 px. In 100 px the first starts at (100 - 37) / 2 =
    // 31 and the second at 31 + 16 + 5 = 52; in 30 px of height both start at (30 - 16) / 2 = 7.
    EXPECT_EQ(delegate->buttonRect(origin, 0), QRect(31, 7, 16, 16));
    EXPECT_EQ(delegate->buttonRect(origin, 1), QRect(52, 7, 16, 16));
    const QRect second = cell(1, 3);
    // The same offsets count from the cell's own corner, so a rectangle that ignored the cell's
    // position would pass above and fail here.
    EXPECT_EQ(delegate->buttonRect(second, 1), QRect(second.left() + 52, second.top() + 7, 16, 16));

    ASSERT_TRUE(vel_testing::showAndWait(&view));
    const QImage image = grab();
    for (int row = 0; row < 3; ++row) {
        const QRect c = cell(row, 3);
        // Adding 8 to a button's corner reaches the middle of its 16 px picture, clear of its
        // edges.
        EXPECT_TRUE(near(image.pixelColor(c.left() + 31 + 8, c.top() + 7 + 8), kFolder)) << row;
        EXPECT_TRUE(near(image.pixelColor(c.left() + 52 + 8, c.top() + 7 + 8), kClose)) << row;
        // between and beside the buttons the cell shows its background
        EXPECT_TRUE(near(image.pixelColor(c.left() + 49, c.top() + 15), Qt::white)) << row;
        EXPECT_TRUE(near(image.pixelColor(c.left() + 20, c.top() + 15), Qt::white)) << row;
    }
}

TEST_F(HoverTableTest, PressAndReleaseOnAButtonEmitsItsSignalWithTheRowsIndex) {
    ASSERT_TRUE(vel_testing::showAndWait(&view));
    QSignalSpy open(delegate.get(), &CustomTableViewDelegate::openInFolderClicked);
    QSignalSpy remove(delegate.get(), &CustomTableViewDelegate::deleteTaskClicked);
    QSignalSpy retry(delegate.get(), &CustomTableViewDelegate::retryExportClicked);

    // Button 1 deletes and button 0 opens the folder. The two clicks use different rows, so a
    // signal that carried a fixed or stale row would be caught.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, buttonCentre(2, 1));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, buttonCentre(2, 1));
    ASSERT_EQ(remove.count(), 1);
    EXPECT_EQ(remove.at(0).at(0).value<QModelIndex>(), model.index(2, 3));

    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, buttonCentre(0, 0));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, buttonCentre(0, 0));
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).value<QModelIndex>(), model.index(0, 3));

    // Between the buttons, and in other columns, nothing.
    const QRect c = cell(1, 3);
    // The gap covers 47 to 51 px, so 49 falls between the buttons; 5 lies left of the first one,
    // and the last point is in a column without buttons.
    for (const QPoint& at :
         {QPoint(c.left() + 49, c.top() + 15), QPoint(c.left() + 5, c.top() + 15), cell(1, 1).center()}) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(remove.count(), 1);
    // Neither button of these rows stands for a retry, so this spy stays at 0 through all the
    // clicks above.
    EXPECT_EQ(retry.count(), 0);
}

TEST_F(HoverTableTest, MovingOverAButtonShowsHandCursorToolTipAndHoverLookUntilTheNextEvent) {
    ASSERT_TRUE(vel_testing::showAndWait(&view));

    moveTo(buttonCentre(1, 0));
    EXPECT_EQ(overrideShape(), Qt::PointingHandCursor);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Open in folder"));
    QImage image = grab();
    // Only the button under the pointer may change: its neighbour in the same cell and the same
    // button one row up keep their normal pictures.
    EXPECT_TRUE(near(image.pixelColor(buttonCentre(1, 0)), kFolderHover));
    EXPECT_TRUE(near(image.pixelColor(buttonCentre(1, 1)), kClose));
    EXPECT_TRUE(near(image.pixelColor(buttonCentre(0, 0)), kFolder));

    // Pressed look while the mouse is down on the button.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, buttonCentre(1, 0));
    // Grabbed between press and release, as the pressed picture is expected only while the mouse
    // button is down.
    EXPECT_TRUE(near(grab().pixelColor(buttonCentre(1, 0)), kFolderPressed));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, buttonCentre(1, 0));

    moveTo(buttonCentre(1, 1));
    EXPECT_EQ(overrideShape(), Qt::PointingHandCursor);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Delete"));

    // The next event elsewhere restores the cursor; the next repaint drops the hover look.
    moveTo(cell(1, 0).center());
    // A null pointer means that the stack of override cursors is empty. Had the moves over the two
    // buttons pushed more cursors than were restored, one would still be left here.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    moveTo(buttonCentre(1, 0));
    moveTo(cell(1, 2).center());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    image = grab();
    EXPECT_TRUE(near(image.pixelColor(buttonCentre(1, 0)), kFolder));
}

TEST_F(HoverTableTest, TheHoveredRowIsDrawnHoveredInEveryColumn) {
    ASSERT_TRUE(vel_testing::showAndWait(&view));
    moveTo(cell(1, 0).center());
    QImage image = grab();
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            const QRect c = cell(row, column);
            // A point 3 px in from the corner lies clear of the buttons, which start at (31, 7),
            // so it shows the row's background in column 3 too.
            const QColor probe = image.pixelColor(c.left() + 3, c.top() + 3);
            // Compares two truth values over all 12 cells: row 1 must have the hover colour in its
            // four columns, and rows 0 and 2 must not have it anywhere.
            EXPECT_EQ(near(probe, kRowHover), row == 1) << "row " << row << " column " << column;
        }
    }

    // Enters through the operation column this time, beside the buttons, to show that the look
    // spreads from there to column 0 and leaves the old row.
    moveTo(cell(2, 3).topLeft() + QPoint(3, 3));
    image = grab();
    EXPECT_TRUE(near(image.pixelColor(cell(2, 0).topLeft() + QPoint(3, 3)), kRowHover));
    EXPECT_FALSE(near(image.pixelColor(cell(1, 0).topLeft() + QPoint(3, 3)), kRowHover));

    // Leaving the rows drops the hover look.
    moveTo(QPoint(5, view.viewport()->height() - 3));
    image = grab();
    EXPECT_FALSE(near(image.pixelColor(cell(2, 0).topLeft() + QPoint(3, 3)), kRowHover));
}

TEST_F(HoverTableTest, NoCellShowsAFocusFrame) {
    // The focused current cell looks like its unfocused neighbour; the plain delegate, as a
    // check of the set-up, draws a frame there.
    model.setColumnCount(4);
    ASSERT_TRUE(vel_testing::showAndWait(&view));
    // Qt's own activation, not the X server's: another test's window may take the server's focus.
    QApplication::setActiveWindow(&view);
    view.setFocus();
    ASSERT_TRUE(vel_testing::PumpUntil([&] { return view.hasFocus(); }, 5000));
    // NoUpdate makes the cell current without selecting it; a selection's colours would make the
    // two cells differ for a reason other than the focus frame.
    view.selectionModel()->setCurrentIndex(model.index(0, 1), QItemSelectionModel::NoUpdate);

    // Columns 1 and 2 are both 80 px wide and hold no data, so apart from the focus their pictures
    // must agree pixel for pixel.
    const auto sameCells = [&](const QImage& image) {
        const QRect focused = cell(0, 1);
        const QRect other = cell(0, 2);
        return image.copy(focused) == image.copy(other.left(), other.top(), focused.width(), focused.height());
    };
    EXPECT_TRUE(sameCells(grab()));

    QStyledItemDelegate plain;
    view.setItemDelegate(&plain);
    // Without this counter-check the test would also pass if the view had no focus or the style
    // drew no frame at all.
    EXPECT_FALSE(sameCells(grab()));
    // The view does not own its delegates, so the fixture's one is put back before the local one
    // goes out of scope.
    view.setItemDelegate(delegate.get());
}
