#pragma once

#include "zel/platform/RunLoop.h"

#include <chrono>
#include <vector>

namespace trv::lv2 {

// The editor's run loop inside an LV2 UI, which owns no loop of its own: the host's idle calls
// service it, without waiting. Each service calls the handlers whose descriptor is readable at
// that moment and the timers that are due; a timer that fell behind fires once and is due again
// one interval later. A handler unregistered during a service is not called after that.
class IdleRunLoop final : public zel::platform::RunLoop {
public:
    bool registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) override;
    bool unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) override;
    bool registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) override;
    bool unregisterTimer(zel::platform::TimerHandler* handler) override;

    void service();
    // Handlers and timers registered and not unregistered.
    std::size_t registeredCount() const { return events_.size() + timers_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Event {
        zel::platform::FileDescriptorHandler* handler;
        int fd;
    };
    struct Timer {
        zel::platform::TimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };
    bool registered(const zel::platform::FileDescriptorHandler* handler) const;
    Timer* timerOf(const zel::platform::TimerHandler* handler);

    std::vector<Event> events_;
    std::vector<Timer> timers_;
};

} // namespace trv::lv2
