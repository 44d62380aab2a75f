#include "app/CalibrationRunner.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <exception>
#include <thread>

#include "llog/llog.h"
#include "utilities/offset_utils.h"

namespace studio {

namespace {
// Touched only on the GUI thread.
bool g_running = false;
}  // namespace

bool CalibrationRunner::running() { return g_running; }

bool CalibrationRunner::run(OffsetHelper& helper, std::string& result, QWidget* parent, const QString& label) {
    // The busy indicator is modal, but a queued call could still start a second calibration.
    if (g_running) return false;
    g_running = true;
    QProgressDialog busy(label, QString(), 0, 0, parent);
    busy.setObjectName("calibrationBusy");
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(0);
    busy.setAutoClose(false);
    busy.setAutoReset(false);
    busy.show();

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
    busy.hide();
    g_running = false;
    if (ok) result = found;
    return ok;
}

}  // namespace studio
