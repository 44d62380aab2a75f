#pragma once
//------------------------------------------------------------------------------
//  Answers the next modal dialog a test opens: armed before the call that runs
//  the dialog, it waits on the dialog's show event, records what the dialog
//  shows and clicks the button the test chose, so the dialog's exec() returns.
//------------------------------------------------------------------------------
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QDialog;

namespace vel_testing {

class ModalBoxResponder : public QObject {
public:
    /// what the answered dialog showed
    struct Seen {
        QString className;  ///< the dialog's meta-object class name
        int icon = -1;      ///< QMessageBox::Icon of a message box, -1 for other dialogs
        QString title;
        QString text;         ///< a message box's text, empty for other dialogs
        QString informativeText;  ///< a message box's informative text
        QStringList buttons;  ///< captions of the visible buttons in creation order
        Qt::WindowFlags flags;
    };

    /// watches the whole application for modal dialogs while armed
    ModalBoxResponder();
    ~ModalBoxResponder() override;

    /// answer the next modal dialog by clicking the button with this caption;
    /// a dialog without that button is rejected and the answer counts as failed
    void arm(const QString& buttonCaption);
    /// true once a dialog was seen and clicked as asked
    bool answered() const { return this->done && this->failure.isEmpty(); }
    /// process events until a dialog was answered; false (with a failure text) at the deadline
    bool waitAnswered(int timeoutMs = 5000);
    /// what the last dialog showed
    const Seen& seen() const { return this->record; }
    /// why the last answer failed, empty when it did not
    const QString& error() const { return this->failure; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QDialog* dialog);

    bool armed = false;
    bool done = false;
    QString caption;
    QString failure;
    Seen record;
    // a dialog that stays open after the click is rejected at this deadline, so no test hangs
    QTimer stuckTimer;
    QPointer<QDialog> current;
};

}  // namespace vel_testing
