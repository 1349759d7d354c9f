/*
 * Keeps one list of watched descriptors and one of repeating timers, and goes through both once
 * per service call. Entries are keyed by the handler's address, so a handler stands at most once
 * in each list. Before each callback, service looks the handler up in the live list again, which
 * lets callbacks change the lists. Nothing is locked, so all calls belong on one thread.
 */
#include "IdleRunLoop.h"

#include <algorithm>

#include <poll.h>

namespace trv::lv2 {

using zel::platform::FileDescriptorHandler;
using zel::platform::TimerHandler;

bool IdleRunLoop::registered(const FileDescriptorHandler* handler) const {
    return std::any_of(events_.begin(), events_.end(),
                       [&](const Event& e) { return e.handler == handler; });
}

// The pointer is good only until timers_ next changes, because adding or erasing moves the
// elements.
IdleRunLoop::Timer* IdleRunLoop::timerOf(const TimerHandler* handler) {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.handler == handler; });
    return it == timers_.end() ? nullptr : &*it;
}

bool IdleRunLoop::registerFileDescriptor(FileDescriptorHandler* handler, int fd) {
    if (!handler || fd < 0 || registered(handler))
        return false;
    events_.push_back({handler, fd});
    return true;
}

bool IdleRunLoop::unregisterFileDescriptor(FileDescriptorHandler* handler) {
    const auto it = std::find_if(events_.begin(), events_.end(),
                                 [&](const Event& e) { return e.handler == handler; });
    if (it == events_.end())
        return false;
    events_.erase(it);
    return true;
}

bool IdleRunLoop::registerTimer(TimerHandler* handler, std::uint64_t milliseconds) {
    if (!handler || milliseconds == 0 || timerOf(handler))
        return false;
    const Clock::duration interval = std::chrono::milliseconds(milliseconds);
    timers_.push_back({handler, interval, Clock::now() + interval});
    return true;
}

bool IdleRunLoop::unregisterTimer(TimerHandler* handler) {
    const auto it = std::find_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) { return t.handler == handler; });
    if (it == timers_.end())
        return false;
    timers_.erase(it);
    return true;
}

void IdleRunLoop::service() {
    // Copies: a handler may unregister itself or another while it runs, and each is checked
    // against the registrations before it is called.
    const std::vector<Event> events = events_;
    std::vector<pollfd> fds;
    for (const Event& e : events)
        fds.push_back({e.fd, POLLIN, 0});
    // A timeout of 0 makes poll return at once, so the host's idle call is not held up.
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            // Any event counts, including the error and hang-up flags that poll reports unasked.
            if (fds[i].revents != 0 && registered(events[i].handler))
                events[i].handler->onFileDescriptorReady(events[i].fd);
        }
    }
    const Clock::time_point now = Clock::now();
    std::vector<TimerHandler*> due;
    for (const Timer& t : timers_) {
        if (t.due <= now)
            due.push_back(t.handler);
    }
    for (TimerHandler* handler : due) {
        Timer* timer = timerOf(handler);
        if (!timer)
            continue;
        // Set before the callback, which may change timers_ and leave the pointer dangling. With
        // an interval of 30 ms, a timer due at 100 and served at 250 is next due at 280.
        timer->due = now + timer->interval;
        handler->onTimer();
    }
}

} // namespace trv::lv2
