/*
 * Signals the hovered index before QTableView handles the move; without mouse tracking, moves
 * arrive only while a button is held.
 */
#include "widgets/common/CustomTableView.h"

#include <QMouseEvent>

CustomTableView::CustomTableView(QWidget* parent) : QTableView(parent) {}

void CustomTableView::mouseMoveEvent(QMouseEvent* event) {
    emit hoverIndexChanged(indexAt(event->pos()));
    QTableView::mouseMoveEvent(event);
}
