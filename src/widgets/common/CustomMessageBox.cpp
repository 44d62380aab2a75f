/*
 * Shows modal message boxes with captions translated by this class. The static operations differ
 * in icon and arguments and all end in showMessage(), which builds the box, blocks until it is
 * closed and returns the button that ended it. The instance lives only for that call, so nothing
 * is kept between messages.
 */
#include "widgets/common/CustomMessageBox.h"

#include <QDir>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

#include "widgets/common/TextFit.h"

namespace studio {

CustomMessageBox::CustomMessageBox(QWidget* parent) : QMessageBox(parent) {}

QMessageBox::StandardButton CustomMessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                                          StandardButtons buttons, StandardButton defaultButton) {
    return showMessage(parent, title, text, buttons, defaultButton, Information);
}

QMessageBox::StandardButton CustomMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                                      StandardButtons buttons, StandardButton defaultButton) {
    return showMessage(parent, title, text, buttons, defaultButton, Warning);
}

QMessageBox::StandardButton CustomMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                                       StandardButtons buttons, StandardButton defaultButton) {
    return showMessage(parent, title, text, buttons, defaultButton, Critical);
}

QMessageBox::StandardButton CustomMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                                       StandardButtons buttons, StandardButton defaultButton) {
    return showMessage(parent, title, text, buttons, defaultButton, Question);
}

// Offers no choice of default button. The path is shown with the platform's separators, on Windows
// "C:/clips/a.mp4" as "C:\clips\a.mp4"; an empty path adds no line below the text.
QMessageBox::StandardButton CustomMessageBox::aboutFile(Icon icon, QWidget* parent, const QString& title,
                                                        const QString& text, const QString& file,
                                                        StandardButtons buttons) {
    return showMessage(parent, title, text, buttons, NoButton, icon, QDir::toNativeSeparators(file));
}

// Expects a single button: a combination of flags matches no case and gives "Unknown". The
// literals are also the keys for translation, so a changed caption needs its translations changed
// too.
QString CustomMessageBox::standardButtonText(StandardButton button) {
    switch (button) {
        case NoButton: return tr("NoButton");
        case Ok: return tr("OK");
        case Save: return tr("Save");
        case SaveAll: return tr("Save All");
        case Open: return tr("Open");
        case Yes: return tr("Yes");
        case YesToAll: return tr("Yes to All");
        case No: return tr("No");
        case NoToAll: return tr("No to All");
        case Abort: return tr("Abort");
        case Retry: return tr("Retry");
        case Ignore: return tr("Ignore");
        case Close: return tr("Close");
        case Cancel: return tr("Cancel");
        case Discard: return tr("Discard");
        case Help: return tr("Help");
        case Apply: return tr("Apply");
        case Reset: return tr("Reset");
        case RestoreDefaults: return tr("RestoreDefaults");
        default: return tr("Unknown");
    }
}

void CustomMessageBox::resizeEvent(QResizeEvent* event) {
    // The base class handles the new size first, so directly connected slots of resized() run
    // after it.
    QMessageBox::resizeEvent(event);
    emit resized();
}

QMessageBox::StandardButton CustomMessageBox::showMessage(QWidget* parent, const QString& title, const QString& text,
                                                          StandardButtons buttons, StandardButton defaultButton,
                                                          Icon icon, const QString& informativeText) {
    // The order in which the buttons are added.
    static const StandardButton order[] = {Ok,   Open,    Save, Cancel,   Close, Discard, Apply, Reset, RestoreDefaults,
                                           Help, SaveAll, Yes,  YesToAll, No,    NoToAll, Abort, Retry, Ignore};
    CustomMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    if (!informativeText.isEmpty()) box.setInformativeText(informativeText);
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Walks the list and not the flags, so a button missing from the list is not added even when
    // its flag is set. If no button is added, QMessageBox supplies its own OK button when it is
    // shown.
    for (StandardButton button : order) {
        if (buttons.testFlag(button)) {
            box.addButton(button)->setText(standardButtonText(button));
        }
    }
    // Must come after the loop, since a default button that is not in the box yet is ignored.
    // NoButton leaves the choice to QMessageBox.
    box.setDefaultButton(defaultButton);
    // A short text would leave the box too narrow for its frame to show the whole title.
    TextFit::keepTitleWhole(&box);
    box.exec();
    // Turns the clicked button back into its enum value. With a lone Ok, closing the box with
    // Escape returns Ok as well, because QMessageBox takes a single button as its escape button.
    return box.standardButton(box.clickedButton());
}

}  // namespace studio
