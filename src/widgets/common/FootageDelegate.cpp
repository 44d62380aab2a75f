/*
 * Removes the focus frame by giving the base paint() the option from noFocusOption(), which keeps
 * the other state flags. Only the editor's creation is replaced; loading and storing its text
 * stays with QStyledItemDelegate.
 */
#include "widgets/common/FootageDelegate.h"

#include <QLineEdit>

namespace studio {

FootageDelegate::FootageDelegate(QObject* parent) : AbstractNoFocusDelegate(parent) {}

void FootageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    AbstractNoFocusDelegate::paint(painter, noFocusOption(option), index);
}

QWidget* FootageDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setAlignment(Qt::AlignLeft);
    return editor;
}

}  // namespace studio
