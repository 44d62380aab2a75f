// The end of a run: exit code 42 (a confirmed language switch) starts the program once more.
#pragma once

#include <QString>
#include <functional>

namespace studio {

class Relauncher {
public:
    static constexpr int kRestartCode = 42;
    // Starts a program detached from this process, without arguments; false when it did not start.
    using Starter = std::function<bool(const QString& program)>;

    // The process's exit code for the event loop's code: 42 starts `program` and gives 0, any
    // other code starts nothing and is returned unchanged.
    static int finish(int loopCode, const QString& program, const Starter& start = startDetached);

    // The new instance gets no pipes to this process: its output goes nowhere instead of into a
    // pipe that dies with us, and its log file keeps everything.
    static bool startDetached(const QString& program);
};

}  // namespace studio
