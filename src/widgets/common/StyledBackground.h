// Plain QWidget subclasses call this from paintEvent so that style sheet backgrounds apply.
#pragma once

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace studio {

inline void paintStyledBackground(QWidget* widget) {
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

}  // namespace studio
