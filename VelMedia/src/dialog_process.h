// The settings dialog program as the media source starts it: found in the program folder, run with
// an argument list (no shell) from whatever host thread calls, with neither a Qt application nor an
// event loop, and waited for with a time limit.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "source.h"

namespace velmedia {

// $VELMORA_INSTALL_LOCATION, else the folder of this library's own file; empty when neither is
// known.
std::string ProgramFolder();

// The dialog's six arguments: case word, stabiliser available, stabilisation on, path, camera word,
// is video.
std::vector<std::string> SettingsDialogArguments(const SourceInfo& info, const MediaOptions& options,
                                                 const std::string& path);

// One run of a program. Destroying the object ends a program that still runs.
class DialogProcess {
public:
    // useDescriptor false runs without process descriptors, as on kernels that have none.
    explicit DialogProcess(bool useDescriptor = true) : useDescriptor_(useDescriptor) {}
    ~DialogProcess();
    DialogProcess(const DialogProcess&) = delete;
    DialogProcess& operator=(const DialogProcess&) = delete;

    // Starts the program with the arguments; its standard streams go to /dev/null. False when it
    // could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments);
    // True once the program has ended, waiting at most timeoutMs for it.
    bool WaitForFinished(int timeoutMs);
    bool Running() const { return pid_ > 0; }

private:
    bool Reap(bool block);

    bool useDescriptor_ = true;
    pid_t pid_ = -1;
    int pidFd_ = -1;
};

}  // namespace velmedia
