/*
 * Draws buttons that are not widgets: editorEvent() records the mouse position and state, and
 * paint() reads them to choose each button's look. Both use buttonRect(), so the drawn and the
 * clickable areas agree. The pictures come from hidden push buttons whose style sheets react to
 * the state flags. The highlighted row arrives separately through onHoverIndexChanged(), which
 * also requests the repaint.
 */
#include "widgets/common/CustomTableViewDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>

namespace {

// The result has no parent, so the caller must delete it. In paint(), State_MouseOver selects the
// hover rule and State_Sunken the pressed one.
QPushButton* makeCarrier(const QString& normal, const QString& hover, const QString& pressed) {
    auto* carrier = new QPushButton();
    carrier->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;image:url(%1);}"
                                          "QPushButton:hover{image:url(%2);}"
                                          "QPushButton:pressed{image:url(%3);}")
                               .arg(normal, hover, pressed));
    return carrier;
}

}  // namespace

CustomTableViewDelegate::CustomTableViewDelegate(QWidget* view, QObject* parent)
    : QStyledItemDelegate(parent), view_(view) {
    openFolderCarrier_ = makeCarrier(QStringLiteral(":/dialog/folder"), QStringLiteral(":/dialog/folderh"),
                                     QStringLiteral(":/dialog/folderd"));
    retryCarrier_ = makeCarrier(QStringLiteral(":/dialog/reset"), QStringLiteral(":/dialog/reseth"),
                                QStringLiteral(":/dialog/resetd"));
    deleteCarrier_ = makeCarrier(QStringLiteral(":/dialog/close"), QStringLiteral(":/dialog/close"),
                                 QStringLiteral(":/dialog/close"));
    // The number of entries sets the number of buttons. With these two, button 0 opens the folder
    // and button 1 deletes; retry would be button 2.
    toolTips_ << tr("Open in folder") << tr("Delete");
}

CustomTableViewDelegate::~CustomTableViewDelegate() {
    delete openFolderCarrier_;
    delete retryCarrier_;
    delete deleteCarrier_;
}

// Centres the row of buttons in the cell. For two buttons in a cell of 100 by 30, left is (100 - 5
// - 32) / 2 = 31 and top is (30 - 16) / 2 = 7, so button 1 starts at 31 + 21 = 52 from the cell's
// left edge.
QRect CustomTableViewDelegate::buttonRect(const QRect& cell, int i) const {
    const int n = toolTips_.size();
    const int left = (cell.width() - (n - 1) * spacing_ - n * buttonWidth_) / 2;
    const int top = (cell.height() - buttonHeight_) / 2;
    return QRect(cell.left() + left + i * (buttonWidth_ + spacing_), cell.top() + top, buttonWidth_, buttonHeight_);
}

QPushButton* CustomTableViewDelegate::carrier(int i) const {
    switch (i) {
        case 0: return openFolderCarrier_;
        case 1: return deleteCarrier_;
        default: return retryCarrier_;
    }
}

// Uses the same numbering as carrier() and the tool tips; a change in one place only would pair a
// picture with the wrong action.
void CustomTableViewDelegate::emitClicked(int i, const QModelIndex& index) {
    switch (i) {
        case 0: emit openInFolderClicked(index); break;
        case 1: emit deleteTaskClicked(index); break;
        default: emit retryExportClicked(index); break;
    }
}

void CustomTableViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    // Fills in the text and the other item data, which the status branch needs because it hands
    // this option straight to the style.
    initStyleOption(&cell, index);
    cell.state &= ~QStyle::State_HasFocus;
    if (index.row() == hoverRow_) {
        cell.state |= QStyle::State_MouseOver;
    }
    if (index.column() == kStatusColumn) {
        // The view elides names at their left, so that the file's own name shows; a status
        // elided so would show the file it names and hide why its task failed.
        QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        // The style insets the text by the margin plus one pixel on both sides. A text rectangle
        // of 120 with a margin of 2 leaves 120 - 2 * 3 = 114.
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).width() -
                          2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1);
        cell.text = fittedStatus(cell.text, cell.fontMetrics, width);
        cell.textElideMode = Qt::ElideRight;
        // Drawn from the option: the style draws the cell's own text.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }
    // The cell itself comes first, so that the buttons lie on top of it.
    QStyledItemDelegate::paint(painter, cell, index);

    if (index.column() != kOperationColumn) {
        return;
    }
    // At most three carriers exist; further tool tips draw nothing.
    const int count = qMin(toolTips_.size(), 3);
    for (int i = 0; i < count; ++i) {
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect, i);
        button.state = QStyle::State_Enabled;
        // Both sides are in viewport coordinates, so the position of the last mouse event can
        // match only in the cell that contains it.
        if (button.rect.contains(mousePos_)) {
            if (mouseState_ == OverButton) {
                button.state |= QStyle::State_MouseOver;
            } else if (mouseState_ == PressedOnButton) {
                button.state |= QStyle::State_Sunken;
            }
        }
        // The carrier's own style applies its style sheet, with or without an application one.
        QPushButton* widget = carrier(i);
        widget->style()->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
}

// Splits at the last ": /": "Failed: /a/b.mp4" gives the head "Failed: " and the path "/a/b.mp4".
// With a width of 200 and a head of 60, the path is elided to 140. A text may come back wider than
// the width; paint() then has it cut at the right.
QString CustomTableViewDelegate::fittedStatus(const QString& text, const QFontMetrics& metrics, int width) {
    const int split = text.lastIndexOf(QLatin1String(": /"));
    if (split < 0 || metrics.horizontalAdvance(text) <= width) return text;
    const QString head = text.left(split + 2);
    const int room = width - metrics.horizontalAdvance(head);
    // Without room for a useful part of the path, the reason alone is shown as far as it fits.
    if (room < metrics.horizontalAdvance(QStringLiteral("/\u2026/file.mp4"))) return text;
    return head + metrics.elidedText(text.mid(split + 2), Qt::ElideMiddle, room);
}

// Starts from None on each event, so a look lasts only while events keep hitting a button.
// Returning true tells the view that the event was used.
bool CustomTableViewDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    mouseState_ = None;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (mouse) {
        mousePos_ = mouse->pos();
    }
    // Each move over a button pushes an override cursor, so the previous one is taken off first;
    // otherwise the cursor stack would grow with the moves.
    QApplication::restoreOverrideCursor();
    if (index.column() != kOperationColumn) {
        return false;
    }
    bool onButton = false;
    const int count = qMin(toolTips_.size(), 3);
    for (int i = 0; i < count; ++i) {
        if (!buttonRect(option.rect, i).contains(mousePos_)) {
            continue;
        }
        onButton = true;
        switch (event->type()) {
            case QEvent::MouseButtonPress: mouseState_ = PressedOnButton; break;
            // The state stays None from the reset above, so the next paint drops the pressed look.
            case QEvent::MouseButtonRelease: emitClicked(i, index); break;
            case QEvent::MouseMove:
                QApplication::setOverrideCursor(Qt::PointingHandCursor);
                mouseState_ = OverButton;
                QToolTip::showText(mouse->globalPos(), toolTips_.at(i));
                break;
            default: break;
        }
    }
    return onButton;
}

void CustomTableViewDelegate::onHoverIndexChanged(const QModelIndex& index) {
    // Row -1 matches no cell, so an invalid index removes the highlight.
    hoverRow_ = index.isValid() ? index.row() : -1;
    if (auto* itemView = qobject_cast<QAbstractItemView*>(view_.data())) {
        // An item view paints its cells on the viewport, so the update has to go there. If the
        // view is already destroyed, view_ is null and nothing happens.
        itemView->viewport()->update();
    } else if (view_) {
        view_->update();
    }
}
