// The studio's own program as a user runs it: started on a clip from a home of its own (default
// settings), paused, and exported through File > Export (Ctrl+B) and the dialog's OK (Return),
// reached through the X server as a person reaches it.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <string>

namespace bench_window {

struct ProgramExport {
    bool ok = false;
    std::string error;
    double seconds = 0;  // from the dialog's OK to the finished file
    double peakMb = 0;   // the whole program's, from its start
    std::string file;
};

class StudioProgram {
public:
    // `home` is emptied and made anew; `cores` limits the program as taskset does (null: the
    // process's own).
    StudioProgram(std::string program, std::string home, const cpu_set_t* cores);
    ~StudioProgram();
    StudioProgram(const StudioProgram&) = delete;
    StudioProgram& operator=(const StudioProgram&) = delete;

    // Exports the clip with the dialog's defaults, the bottom logo on or off; the program is
    // ended afterwards and its file left where the dialog put it.
    ProgramExport Export(const std::string& clip, bool bottomLogo);

private:
    void End();

    std::string program_;
    std::string home_;
    cpu_set_t cores_;
    bool limited_ = false;
    pid_t pid_ = -1;
};

}  // namespace bench_window
