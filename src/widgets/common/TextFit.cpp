/*
 * Measures texts with a widget's own font and turns the result into widths, asking the widget's
 * style where a frame or an arrow takes room. The rest is placing: line edits are scrolled to the
 * start of their text, and windows are centred. Two event filters keep this up after the call that
 * installs them, one on a line edit and one on the whole application.
 */
#include "widgets/common/TextFit.h"

#include <QApplication>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>
#include <functional>
#include <utility>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

namespace studio {

int TextFit::lineEditWidthFor(const QLineEdit* edit, const QString& text) {
    const QMargins margins = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    // QLineEdit keeps a fixed 2 px horizontal margin on each side of its text, plus the cursor.
    const int inner = edit->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + contents.left() +
                      contents.right() + 2 * 2 + 2;
    // The style adds the frame's room itself, so the option describes the edit's present state: a
    // frameless edit passes line width 0, and a read-only one its own state flag.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->fontMetrics().height()), edit)
        .width();
}

void TextFit::fitLineEdit(QLineEdit* edit) {
    edit->setMinimumWidth(lineEditWidthFor(edit, edit->text()));
    edit->setCursorPosition(0);
}

namespace {

// A dialog hands its first field the focus as if by Tab, and QLineEdit then selects all with the
// cursor at the end, which scrolls a long name to its end: keep the selection, start in view.
class StartKeeper : public QObject {
public:
    explicit StartKeeper(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
            !edit_->isModified()) {
            // The filter runs before QLineEdit handles the focus event, so the work is queued;
            // done at once, it would be undone by the select-all that follows. With this object as
            // context, the call is dropped if the edit is deleted first.
            QMetaObject::invokeMethod(
                this, [this] { showStartOf(edit_); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void showStartOf(QLineEdit* edit) {
        const int length = edit->text().length();
        if (edit->hasSelectedText() && edit->selectedText() == edit->text()) {
            // A negative length selects backwards: for 12 characters, setSelection(12, -12) still
            // covers them all but leaves the cursor at 0.
            edit->setSelection(length, -length);
        } else if (!edit->hasFocus()) {
            edit->setCursorPosition(0);
        }
    }

    QLineEdit* edit_;
};

// Installed on the application object, it sees Show events of widgets everywhere and picks out the
// top-level dialogs. mainWindow_ is asked at that moment, so it may name a window created long
// after the filter.
class DialogCentring : public QObject {
public:
    DialogCentring(QObject* parent, std::function<QWidget*()> mainWindow)
        : QObject(parent), mainWindow_(std::move(mainWindow)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) {
                const QWidget* anchor = dialog->parentWidget() ? dialog->parentWidget() : mainWindow_();
                if (anchor && anchor != dialog) TextFit::centreOn(dialog, anchor);
            }
        }
        return false;
    }

private:
    std::function<QWidget*()> mainWindow_;
};

}  // namespace

// The function must be callable, because a dialog without a parent calls it and an empty
// std::function would throw there. It may return null, which leaves the dialog where it is.
void TextFit::centreDialogs(QCoreApplication* application, std::function<QWidget*()> mainWindow) {
    application->installEventFilter(new DialogCentring(application, std::move(mainWindow)));
}

void TextFit::showStart(QLineEdit* edit) {
    auto update = [edit] {
        edit->setToolTip(edit->text());
        // Only a text set from code; what the user types keeps its cursor.
        if (!edit->isModified() && !edit->hasFocus()) edit->setCursorPosition(0);
    };
    update();
    QObject::connect(edit, &QLineEdit::textChanged, edit, update);
    new StartKeeper(edit);
}

void TextFit::widenField(QWidget* field, int characters) {
    field->setMaximumWidth(QWIDGETSIZE_MAX);
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * characters);
    field->setSizePolicy(QSizePolicy::Expanding, field->sizePolicy().verticalPolicy());
}

int TextFit::comboWidthFor(const QComboBox* combo, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, combo->fontMetrics().horizontalAdvance(text));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    // An editable combo box's line edit keeps 2 px on each side of its text, plus the cursor.
    const int inner = widest + (combo->isEditable() ? 2 * 2 + 2 : 0);
    return combo->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(inner, combo->fontMetrics().height()), combo)
        .width();
}

void TextFit::alignColumn(const QList<QWidget*>& labels) {
    int width = 0;
    for (QWidget* label : labels) {
        // Polishing applies a style sheet's font; a size hint taken before that could measure the
        // wrong one.
        label->ensurePolished();
        width = std::max(width, label->sizeHint().width());
    }
    for (QWidget* label : labels) {
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        label->setMinimumWidth(width);
    }
}

void TextFit::centreOn(QWidget* window, const QWidget* anchor) {
    QRect area;
    if (anchor && anchor->window()->isVisible()) {
        area = anchor->window()->frameGeometry();
    } else {
        QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
        if (screen) area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    // Works on the outer frame, which is also what move() positions. With an area of 800 x 600 at
    // (0, 0) and a frame of 200 x 100, the centre is (399, 299) and the frame lands at (300, 250).
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

void TextFit::keepTitleWhole(QMessageBox* box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // QMessageBox fixes its own size from its layout, so a minimum width set on the box would
        // be lost; a spacer of no height across all columns of a new last row widens the layout
        // instead. The title must be set before this call.
        grid->addItem(new QSpacerItem(titleWidth(box, box->windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

int TextFit::titleWidth(const QWidget* window, const QString& title) {
    // Window managers draw titles a little larger and bolder than the application font; the room
    // for the icon and the close, maximize and minimize buttons is that of common themes.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // A title 200 px wide in bold counts as 250 px, and as 410 px with the frame's room, unless
    // the window's minimum width is larger.
    const int text = QFontMetrics(font).horizontalAdvance(title) * 5 / 4;
    constexpr int kFrameRoom = 160;
    return std::max(window ? window->minimumWidth() : 0, text + kFrameRoom);
}

}  // namespace studio
