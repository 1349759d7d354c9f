#pragma once

#include "zel/platform/RunLoop.h"

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

// A private X server (Xvfb on a display number it picks itself) for the whole test process.
// Missing Xvfb is a failure, not a skip.
class XvfbEnvironment;

// The host's side of a test: a poll loop that calls the registered handlers and timers.
class TestRunLoop : public zel::platform::RunLoop {
public:
    bool registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) override;
    bool unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) override;
    bool registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) override;
    bool unregisterTimer(zel::platform::TimerHandler* handler) override;

    // Runs until `done` is true or `seconds` passed; returns `done()`.
    bool runUntil(const std::function<bool()>& done, double seconds = 5);
    std::size_t timerCount() const { return timers_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct TimerEntry {
        zel::platform::TimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    std::map<zel::platform::FileDescriptorHandler*, int> handlers_;
    std::vector<TimerEntry> timers_;
};
