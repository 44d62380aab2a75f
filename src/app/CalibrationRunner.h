// Runs a lens calibration off the GUI thread while a modal busy indicator keeps the user out and
// the window keeps drawing; the caller applies the result on the GUI thread.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace studio {

class OffsetHelper;

class CalibrationRunner {
public:
    // Runs helper.run on a worker thread and returns once it ended, the GUI thread's events going
    // on meanwhile. True with `result` written on success; false leaves `result` alone (also when
    // a calibration is already running).
    // `prepare` (taking the picture) runs first on the GUI thread, with the indicator already
    // up; false from it ends the run at once.
    static bool run(OffsetHelper& helper, std::string& result, QWidget* parent, const QString& label,
                    const std::function<bool()>& prepare = {});
    // True while a calibration runs.
    static bool running();
};

}  // namespace studio
