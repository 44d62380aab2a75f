/*
 * Paints rows just as the standard delegate does; the focus frame disappears only when a subclass
 * hands the result of noFocusOption() to paint(), because paint() itself passes the option on
 * unchanged.
 */
#include "widgets/common/AbstractNoFocusDelegate.h"

namespace studio {

AbstractNoFocusDelegate::AbstractNoFocusDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void AbstractNoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
}

QStyleOptionViewItem AbstractNoFocusDelegate::noFocusOption(const QStyleOptionViewItem& option) const {
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    return copy;
}

}  // namespace studio
