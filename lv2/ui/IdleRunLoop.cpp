#include "IdleRunLoop.h"

#include <algorithm>

#include <poll.h>

namespace trv::lv2 {

using namespace Steinberg;

bool IdleRunLoop::registered(Linux::IEventHandler* handler) const {
    return std::any_of(events_.begin(), events_.end(),
                       [&](const Event& e) { return e.handler.get() == handler; });
}

IdleRunLoop::Timer* IdleRunLoop::timerOf(Linux::ITimerHandler* handler) {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.handler.get() == handler; });
    return it == timers_.end() ? nullptr : &*it;
}

tresult PLUGIN_API IdleRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd) {
    if (!handler || fd < 0 || registered(handler))
        return kInvalidArgument;
    events_.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API IdleRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    const auto it = std::find_if(events_.begin(), events_.end(),
                                 [&](const Event& e) { return e.handler.get() == handler; });
    if (it == events_.end())
        return kInvalidArgument;
    events_.erase(it);
    return kResultOk;
}

tresult PLUGIN_API IdleRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0 || timerOf(handler))
        return kInvalidArgument;
    const Clock::duration interval = std::chrono::milliseconds(milliseconds);
    timers_.push_back({handler, interval, Clock::now() + interval});
    return kResultOk;
}

tresult PLUGIN_API IdleRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.handler.get() == handler; });
    if (it == timers_.end())
        return kInvalidArgument;
    timers_.erase(it);
    return kResultOk;
}

void IdleRunLoop::service() {
    // Copies hold the handlers while they run: one may unregister itself or another.
    const std::vector<Event> events = events_;
    std::vector<pollfd> fds;
    for (const Event& e : events)
        fds.push_back({e.fd, POLLIN, 0});
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (fds[i].revents != 0 && registered(events[i].handler.get()))
                events[i].handler->onFDIsSet(events[i].fd);
        }
    }
    const Clock::time_point now = Clock::now();
    std::vector<IPtr<Linux::ITimerHandler>> due;
    for (const Timer& t : timers_) {
        if (t.due <= now)
            due.push_back(t.handler);
    }
    for (const IPtr<Linux::ITimerHandler>& handler : due) {
        Timer* timer = timerOf(handler.get());
        if (!timer)
            continue;
        timer->due = now + timer->interval;
        handler->onTimer();
    }
}

} // namespace trv::lv2
