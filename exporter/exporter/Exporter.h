// An export job as its caller drives it: start, cancel, release, progress, and exactly one end
// state reported through the state callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "editor2/utils/Error.h"

namespace vel {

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
