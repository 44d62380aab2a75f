#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Looper
    @brief a libev message loop run by one thread

    Any thread may send; messages without delay are delivered in sending
    order, delayed ones through one-shot timers. The queue mutex is never held
    while a handler runs. A looper runs at most once.
*/
#include <memory>
#include "Core/Looper/Message.h"

namespace Oryol {

class LooperImpl;

class Looper {
public:
    /// creates the libev loop (select back end); throws ev::bad_loop when libev cannot
    Looper();
    ~Looper();
    Looper(const Looper&) = delete;
    Looper& operator=(const Looper&) = delete;

    /// run the loop on the calling thread until quit
    void loop();
    /// stop the loop (on the loop's own thread only)
    void quit();
    /// queue a message from any thread
    void sendMessageWithDelayMs(const std::shared_ptr<Message>& msg, int ms);
    /// true while loop() runs
    bool isRunning() const;
    /// number of delayed messages waiting on timers (diagnostics)
    int numPendingTimers() const;

private:
    std::shared_ptr<LooperImpl> impl;
};

} // namespace Oryol
