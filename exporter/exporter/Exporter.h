// An export job as its caller drives it: start, cancel, release, progress, and exactly one end
// state reported through the state callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <exception>
#include <memory>
#include <string>

#include "editor2/utils/Error.h"

namespace vel {

// Memory that ran out, wherever it did (an allocation, a thread's stack, FFmpeg's own buffers),
// is one error: FFmpeg's ENOMEM, whose text says so, with where it happened in brackets.
std::shared_ptr<Error> NewOutOfMemoryError(const std::string& where);
bool IsOutOfMemory(const std::shared_ptr<Error>& error);
// The error of an exception a job's step threw: memory that ran out (std::bad_alloc, or a thread
// that could not start for want of memory) or, for anything else, its text.
std::shared_ptr<Error> ErrorOfException(const std::exception_ptr& thrown, const std::string& where);

class Exporter {
public:
    enum State {
        kError = 0,      // the error says why
        kCancelled = 1,  // cancel was called
        kFinished = 2,   // every clip was written and the output closed
    };

    virtual ~Exporter();

    // Returns at once; the job runs on its own threads.
    virtual void start() = 0;
    virtual void cancel() = 0;
    // Stops the job's event thread; call after the state callback has run.
    virtual void Release() = 0;
    // Any thread, any time.
    virtual double getProgress() const;
    virtual int64_t estimateSize() = 0;

    // Assigned by the caller before start and not changed afterwards.
    std::function<void(State, const std::shared_ptr<Error>&)> stateCallback;
    std::function<void(double)> progressCallback;

protected:
    void setProgress(double x);
    // Finished and cancelled pass an empty error.
    void notifyState(State state, const std::shared_ptr<Error>& error);

    // Written on the job's event thread, read from any thread.
    std::atomic<double> progress{0.0};
};

}  // namespace vel
