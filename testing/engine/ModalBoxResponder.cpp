//------------------------------------------------------------------------------
//  ModalBoxResponder.cpp
//------------------------------------------------------------------------------
#include "ModalBoxResponder.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include "QtTestEnvironment.h"

namespace vel_testing {

//------------------------------------------------------------------------------
ModalBoxResponder::ModalBoxResponder() {
    // answer() starts this timer when the dialog is still visible after the click. The failure
    // text is set before reject(), because reject() lets the dialog's exec() return to a test that
    // may ask for the result straight away.
    this->stuckTimer.setSingleShot(true);
    this->stuckTimer.setInterval(5000);
    QObject::connect(&this->stuckTimer, &QTimer::timeout, this, [this] {
        if (this->current) {
            this->failure = QStringLiteral("the dialog stayed open after the click on \"%1\"").arg(this->caption);
            this->current->reject();
        }
    });
    // A filter on the application object sees the events of every widget, so the dialog needs no
    // preparation. The QApplication must exist before this object and outlive it, since the
    // destructor uses qApp again.
    qApp->installEventFilter(this);
}

//------------------------------------------------------------------------------
ModalBoxResponder::~ModalBoxResponder() { qApp->removeEventFilter(this); }

//------------------------------------------------------------------------------
void ModalBoxResponder::arm(const QString& buttonCaption) {
    // Each call covers one dialog and wipes the previous result, so read seen() and error() before
    // arming again.
    this->armed = true;
    this->done = false;
    this->caption = buttonCaption;
    this->failure.clear();
    this->record = Seen();
}

//------------------------------------------------------------------------------
bool ModalBoxResponder::waitAnswered(int timeoutMs) {
    // If the dialog's exec() already ran inside the test's call, done is set and this returns at
    // once. On a timeout the responder is disarmed, so a dialog that comes late is not clicked.
    if (!PumpUntil([this] { return this->done; }, timeoutMs)) {
        this->failure = QStringLiteral("no modal dialog came within %1 ms").arg(timeoutMs);
        this->armed = false;
        return false;
    }
    return this->failure.isEmpty();
}

//------------------------------------------------------------------------------
bool ModalBoxResponder::eventFilter(QObject* watched, QEvent* event) {
    // QDialog::exec() makes the dialog modal before showing it, so isModal() already holds at its
    // show event.
    if (this->armed && event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && dialog->isModal()) {
            // Disarming comes first, so a second dialog opened by the click is left alone.
            this->armed = false;
            this->answer(dialog);
        }
    }
    return false;
}

//------------------------------------------------------------------------------
void ModalBoxResponder::answer(QDialog* dialog) {
    this->record.className = QString::fromLatin1(dialog->metaObject()->className());
    this->record.title = dialog->windowTitle();
    this->record.flags = dialog->windowFlags();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        this->record.icon = box->icon();
        this->record.text = box->text();
        this->record.informativeText = box->informativeText();
    }
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        // isVisibleTo() asks about the button relative to the dialog, whatever the dialog's own
        // state. Hidden buttons are neither recorded nor clicked.
        if (!button->isVisibleTo(dialog)) {
            continue;
        }
        this->record.buttons << button->text();
        // The caption must match exactly, mnemonic included: "&Save" is not "Save". Of two equal
        // captions the first one found is clicked.
        if (!chosen && button->text() == this->caption) {
            chosen = button;
        }
    }
    this->current = dialog;
    // the dialog is being shown: click once its exec() runs its own event loop
    QPointer<QDialog> target(dialog);
    QPointer<QAbstractButton> click(chosen);
    QTimer::singleShot(0, this, [this, target, click] {
        // Set before the outcome is known, so that waitAnswered() ends in each case; failure tells
        // them apart.
        this->done = true;
        if (!target) {
            return;
        }
        if (!click) {
            this->failure = QStringLiteral("no button \"%1\" in the dialog (buttons: %2)")
                                .arg(this->caption, this->record.buttons.join(QStringLiteral(", ")));
            target->reject();
            return;
        }
        click->click();
        // The click may have destroyed the dialog, hence the second look at the guarded pointer.
        if (target && target->isVisible()) {
            this->stuckTimer.start();
        }
    });
}

}  // namespace vel_testing
