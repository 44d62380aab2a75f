// Footage list rows: no focus frame, edited in a left-aligned line edit.
#pragma once

#include "widgets/common/AbstractNoFocusDelegate.h"

namespace studio {

class FootageDelegate : public AbstractNoFocusDelegate {
    Q_OBJECT
public:
    explicit FootageDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace studio
