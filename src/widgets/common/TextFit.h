// Sizes that follow the texts they show, measured with the widget's own font, so that a longer
// translation or a larger font widens the widget instead of clipping its text.
#pragma once

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

class QComboBox;
class QCoreApplication;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace studio {

class TextFit {
public:
    // Room a line edit needs to show its whole text, or `text` when given (frame and margins included).
    static int lineEditWidthFor(const QLineEdit* edit, const QString& text);
    // A read-only value field: wide enough for its whole text.
    static void fitLineEdit(QLineEdit* edit);
    // A path or file-name field: shows the start of its text, and the whole text as tooltip. Keeps
    // doing so whenever the text is set from code.
    static void showStart(QLineEdit* edit);
    // Makes a field at least wide enough for `characters` average characters of its font, and lets
    // it grow with its row.
    static void widenField(QWidget* field, int characters);
    // Room a combo box needs to show the widest of `texts` in its field.
    static int comboWidthFor(const QComboBox* combo, const QStringList& texts);
    // The labels of one column get the width of the widest, so that their fields line up.
    static void alignColumn(const QList<QWidget*>& labels);
    // From now on every dialog opens centred on its parent's window, or on the main window when it
    // has no parent, also where no window manager tells Qt's own placement the frame sizes.
    static void centreDialogs(QCoreApplication* application, std::function<QWidget*()> mainWindow);
    // Width a small top-level window needs so that its frame can show its whole title: the
    // title in the title-bar font, with room for the frame's icon and buttons.
    static int titleWidth(const QWidget* window, const QString& title);
    // Makes a message box wide enough for its frame to show its whole title, however short its text.
    static void keepTitleWhole(QMessageBox* box);
    // Moves a shown or about to be shown window so that it is centred on `anchor`'s window (or on its
    // screen while that window is hidden).
    static void centreOn(QWidget* window, const QWidget* anchor);
};

}  // namespace studio
