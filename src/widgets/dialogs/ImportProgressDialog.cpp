/*
 * Sets up a stock QProgressDialog with its own slim bar and a one-second delay, and turns each
 * resize into a signal so that other widgets can follow the window's size.
 */
#include "widgets/dialogs/ImportProgressDialog.h"

#include <QProgressBar>

namespace studio {

namespace {
constexpr int kBarHeight = 5;
constexpr int kShowAfterMs = 1000;
}  // namespace

ImportProgressDialog::ImportProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum,
                                           int maximum, QWidget* parent, Qt::WindowFlags flags)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent, flags) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedHeight(kBarHeight);
    // The dialog takes its range from the bar it is given, so without this call the constructor's
    // minimum and maximum would be lost to the bar's default of 0 to 100.
    bar->setRange(minimum, maximum);
    setBar(bar);
    setWindowTitle(tr("Processing"));
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(kShowAfterMs);
}

// Equal limits of 0 and 0 make the bar a busy indicator until a real range is set.
ImportProgressDialog::ImportProgressDialog(QWidget* parent, Qt::WindowFlags flags)
    : ImportProgressDialog(QString(), QString(), 0, 0, parent, flags) {}

void ImportProgressDialog::resizeEvent(QResizeEvent* event) {
    QProgressDialog::resizeEvent(event);
    emit resized();
}

}  // namespace studio
