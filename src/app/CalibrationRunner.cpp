#include "app/CalibrationRunner.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <exception>
#include <thread>

#include "llog/llog.h"
#include "utilities/offset_utils.h"
#include "widgets/common/TextFit.h"

namespace studio {

namespace {
// Touched only on the GUI thread.
bool g_running = false;
}  // namespace

bool CalibrationRunner::running() { return g_running; }

bool CalibrationRunner::run(OffsetHelper& helper, std::string& result, QWidget* parent, const QString& label,
                            const std::function<bool()>& prepare) {
    // The busy indicator is modal, but a queued call could still start a second calibration.
    if (g_running) return false;
    g_running = true;
    QProgressDialog busy(label, QString(), 0, 0, parent);
    busy.setObjectName("calibrationBusy");
    busy.setWindowTitle(QCoreApplication::applicationName());
    busy.setMinimumWidth(TextFit::titleWidth(&busy, busy.windowTitle()));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(0);
    busy.setAutoClose(false);
    busy.setAutoReset(false);
    busy.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Drawn before the picture is taken, which alone can take a while.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (prepare && !prepare()) {
        QApplication::restoreOverrideCursor();
        g_running = false;
        return false;
    }

    QEventLoop loop;
    bool ok = false;
    std::string found;
    std::thread worker([&] {
        try {
            ok = helper.run(found);
        } catch (const std::exception& e) {
            LLOG(ERROR) << "Lens calibration stopped: " << e.what();
            ok = false;
        }
        // Delivered once the loop runs, even when the work ends before it starts.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QApplication::restoreOverrideCursor();
    busy.hide();
    g_running = false;
    if (ok) result = found;
    return ok;
}

}  // namespace studio
