/*
 * Forwards registrations to the current target and records each accepted one with its descriptor
 * or period. The two maps are what lets moveTo() replay everything on another loop and the
 * destructor take everything out. A handler is in a map only while the target has accepted it.
 */
#include "MovingRunLoop.h"

#include <iterator>

namespace trv::editor {

using zel::platform::FileDescriptorHandler;
using zel::platform::TimerHandler;

MovingRunLoop::~MovingRunLoop() {
    // Each call erases the first entry, so the loop starts again from begin() instead of holding
    // an iterator, and it ends when the map is empty.
    while (!events_.empty())
        unregisterFileDescriptor(events_.begin()->first);
    while (!timers_.empty())
        unregisterTimer(timers_.begin()->first);
}

bool MovingRunLoop::registerFileDescriptor(FileDescriptorHandler* handler, int fd) {
    // The target is asked last, so a null or duplicate handler does not reach it.
    if (!handler || events_.count(handler) || !target_->registerFileDescriptor(handler, fd))
        return false;
    events_.emplace(handler, fd);
    return true;
}

bool MovingRunLoop::unregisterFileDescriptor(FileDescriptorHandler* handler) {
    // A handler not recorded here is refused without troubling the target.
    if (!events_.erase(handler))
        return false;
    target_->unregisterFileDescriptor(handler);
    return true;
}

bool MovingRunLoop::registerTimer(TimerHandler* handler, std::uint64_t milliseconds) {
    if (!handler || timers_.count(handler) || !target_->registerTimer(handler, milliseconds))
        return false;
    timers_.emplace(handler, milliseconds);
    return true;
}

bool MovingRunLoop::unregisterTimer(TimerHandler* handler) {
    if (!timers_.erase(handler))
        return false;
    target_->unregisterTimer(handler);
    return true;
}

void MovingRunLoop::moveTo(zel::platform::RunLoop* target) {
    if (!target || target == target_)
        return;
    // Both maps must be emptied out of the old loop before target_ changes; the entries stay, as
    // the registrations below read them.
    for (const auto& [handler, fd] : events_)
        target_->unregisterFileDescriptor(handler);
    for (const auto& [handler, ms] : timers_)
        target_->unregisterTimer(handler);
    target_ = target;
    // A handler the new loop refuses is forgotten, as one refused at registration is.
    for (auto it = events_.begin(); it != events_.end();)
        it = target_->registerFileDescriptor(it->first, it->second) ? std::next(it)
                                                                    : events_.erase(it);
    for (auto it = timers_.begin(); it != timers_.end();)
        it = target_->registerTimer(it->first, it->second) ? std::next(it) : timers_.erase(it);
}

} // namespace trv::editor
