// Table view that reports the cell under the mouse on every move.
#pragma once

#include <QModelIndex>
#include <QTableView>

class CustomTableView : public QTableView {
    Q_OBJECT
public:
    explicit CustomTableView(QWidget* parent = nullptr);

signals:
    // The index under the mouse, invalid when there is none.
    void hoverIndexChanged(const QModelIndex& index);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};
