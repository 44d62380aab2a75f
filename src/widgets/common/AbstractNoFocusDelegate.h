// Item delegate base for views whose rows show no focus frame.
#pragma once

#include <QStyledItemDelegate>

namespace studio {

class AbstractNoFocusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AbstractNoFocusDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A copy of the option without the has-focus state.
    QStyleOptionViewItem noFocusOption(const QStyleOptionViewItem& option) const;
};

}  // namespace studio
