/*
 * Connects handlers of the platform layer to the host's run loop through reference-counted relays,
 * one per registered handler. Two maps, for descriptors and timers, record the relays the host
 * accepted; add and remove do the shared work for both. Callbacks run from the host to the relay
 * and on to its target until remove clears that target. moveTo carries the registrations over to
 * another loop.
 */
#include "HostRunLoop.h"

#include "base/source/fobject.h"

#include <vector>

namespace trv::vst3 {

using Steinberg::FObject;
using Steinberg::IPtr;
using Steinberg::kResultOk;

// The host may hold a reference after unregistering, so the handler is a plain pointer that remove
// sets to null, and a late callback then does nothing.
class EventRelay final : public FObject, public Steinberg::Linux::IEventHandler {
public:
    EventRelay(zel::platform::FileDescriptorHandler* target, int fd) : target(target), fd(fd) {}
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override {
        IPtr<EventRelay> keep(this); // the handler may unregister itself in the call
        if (target)
            target->onFileDescriptorReady(fd);
    }
    zel::platform::FileDescriptorHandler* target;
    // Kept so that moveTo can register the same descriptor again.
    const int fd;

    OBJ_METHODS(EventRelay, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::IEventHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

class TimerRelay final : public FObject, public Steinberg::Linux::ITimerHandler {
public:
    TimerRelay(zel::platform::TimerHandler* target, std::uint64_t ms) : target(target), ms(ms) {}
    void PLUGIN_API onTimer() override {
        // As in EventRelay, the timer handler may unregister itself during the call, which could
        // drop the last other reference.
        IPtr<TimerRelay> keep(this);
        if (target)
            target->onTimer();
    }
    zel::platform::TimerHandler* target;
    const std::uint64_t ms;

    OBJ_METHODS(TimerRelay, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

HostRunLoop::HostRunLoop(Steinberg::Linux::IRunLoop* loop) : loop_(loop) {}

HostRunLoop::~HostRunLoop() {
    // Each pass erases the first entry, so begin() is read afresh instead of advancing an iterator
    // that is no longer valid.
    while (!events_.empty())
        unregisterFileDescriptor(events_.begin()->first);
    while (!timers_.empty())
        unregisterTimer(timers_.begin()->first);
}

namespace {

// One handler's relay made and handed to the host with `enrol`; false when already there.
template <typename Relay, typename Handler, typename Enrol, typename Detail>
bool add(std::map<Handler*, IPtr<Relay>>& relays, Handler* handler, Detail detail, Enrol enrol) {
    // A handler has one entry per map: registering it again, even with another descriptor or
    // interval, returns false without asking the host.
    if (!handler || relays.count(handler))
        return false;
    auto relay = Steinberg::owned(new Relay(handler, detail));
    // If the host refuses, the map stays unchanged and the local reference to the relay is
    // released on return.
    if (enrol(relay.get()) != kResultOk)
        return false;
    relays.emplace(handler, relay);
    return true;
}

// The handler's relay cut off from it and taken back from the host with `withdraw`.
template <typename Relay, typename Handler, typename Withdraw>
bool remove(std::map<Handler*, IPtr<Relay>>& relays, Handler* handler, Withdraw withdraw) {
    const auto it = relays.find(handler);
    if (it == relays.end())
        return false;
    // This copy keeps the relay alive after its map entry is erased, until the host has been told.
    const IPtr<Relay> relay = it->second;
    relays.erase(it);
    // Cut off before the host is called, so a callback during or after the withdrawal can't reach
    // the handler.
    relay->target = nullptr;
    withdraw(relay.get());
    return true;
}

} // namespace

bool HostRunLoop::registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) {
    return loop_ && add(events_, handler, fd,
                        [&](EventRelay* r) { return loop_->registerEventHandler(r, fd); });
}

bool HostRunLoop::unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) {
    // No null check on loop_ is needed: a relay is in the map only if a loop accepted it, and
    // moveTo never sets a null loop.
    return remove(events_, handler, [&](EventRelay* r) { loop_->unregisterEventHandler(r); });
}

bool HostRunLoop::registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) {
    return loop_ && add(timers_, handler, milliseconds,
                        [&](TimerRelay* r) { return loop_->registerTimer(r, milliseconds); });
}

void HostRunLoop::moveTo(Steinberg::Linux::IRunLoop* loop) {
    if (!loop || loop == loop_)
        return;
    // Copied first, because unregistering erases the entries and with them the descriptors and
    // intervals.
    std::vector<std::pair<zel::platform::FileDescriptorHandler*, int>> events;
    for (const auto& [handler, relay] : events_)
        events.emplace_back(handler, relay->fd);
    std::vector<std::pair<zel::platform::TimerHandler*, std::uint64_t>> timers;
    for (const auto& [handler, relay] : timers_)
        timers.emplace_back(handler, relay->ms);
    // New relays for the new loop: the old ones are cut off, whatever the old loop still holds.
    for (const auto& [handler, fd] : events)
        unregisterFileDescriptor(handler);
    for (const auto& [handler, ms] : timers)
        unregisterTimer(handler);
    // Switched only now: the unregister calls above must reach the old loop, and the register
    // calls below the new one.
    loop_ = loop;
    for (const auto& [handler, fd] : events)
        registerFileDescriptor(handler, fd);
    for (const auto& [handler, ms] : timers)
        registerTimer(handler, ms);
}

bool HostRunLoop::unregisterTimer(zel::platform::TimerHandler* handler) {
    return remove(timers_, handler, [&](TimerRelay* r) { loop_->unregisterTimer(r); });
}

} // namespace trv::vst3
