// Delegate of the export task list: highlights the row under the mouse and draws picture
// buttons in the operation column (open in folder, delete, and retry when a third tool tip
// exists), with hover and pressed looks, tool tips and a pointing-hand cursor; a click on a
// button becomes a signal with the row's index. A status too long for its cell keeps its start.
#pragma once

#include <QFontMetrics>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

class QPushButton;

class CustomTableViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The column that holds the buttons.
    static constexpr int kOperationColumn = 3;
    // The column of the tasks' states and ends, whose reason is read from its start.
    static constexpr int kStatusColumn = 2;

    // A status in `width` pixels: from its start, and a path at its end ("…: /folder/file")
    // elided in its middle when the text before it fits.
    static QString fittedStatus(const QString& text, const QFontMetrics& metrics, int width);

    // The view is repainted when the hovered row changes.
    explicit CustomTableViewDelegate(QWidget* view, QObject* parent = nullptr);
    ~CustomTableViewDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Button i of a cell of the operation column.
    QRect buttonRect(const QRect& cell, int i) const;

signals:
    void openInFolderClicked(const QModelIndex& index);
    void retryExportClicked(const QModelIndex& index);
    void deleteTaskClicked(const QModelIndex& index);

public slots:
    void onHoverIndexChanged(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    enum MouseState { None = -1, OverButton = 0, PressedOnButton = 1 };

    QPushButton* carrier(int i) const;
    void emitClicked(int i, const QModelIndex& index);

    QPoint mousePos_;  // last editor event, in viewport coordinates
    // Never shown: their style sheets hold the buttons' pictures for each state.
    QPushButton* openFolderCarrier_ = nullptr;
    QPushButton* retryCarrier_ = nullptr;
    QPushButton* deleteCarrier_ = nullptr;
    QStringList toolTips_;  // one per drawn button
    QPointer<QWidget> view_;
    int spacing_ = 5;
    int buttonWidth_ = 16;
    int buttonHeight_ = 16;
    int mouseState_ = None;
    int hoverRow_ = -1;
};
