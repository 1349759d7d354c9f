/*
 * Passes the platform's descriptor and timer registrations to the host, and the host's callbacks
 * back. add() makes a relay and keeps it in a map under its handler once the host accepts it;
 * remove() finds it there, cuts it off and withdraws it. Both maps go through these two templates,
 * with the differing host call passed in as a lambda. No lock guards the maps, so calls must not
 * overlap.
 */
#include "HostRunLoop.h"

#include "base/source/fobject.h"

namespace trv::vst3 {

using Steinberg::FObject;
using Steinberg::IPtr;
using Steinberg::kResultOk;

class EventRelay final : public FObject, public Steinberg::Linux::IEventHandler {
public:
    explicit EventRelay(zel::platform::FileDescriptorHandler* target) : target(target) {}
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override {
        IPtr<EventRelay> keep(this); // the handler may unregister itself in the call
        if (target)
            target->onFileDescriptorReady(fd);
    }
    zel::platform::FileDescriptorHandler* target;

    OBJ_METHODS(EventRelay, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::IEventHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

class TimerRelay final : public FObject, public Steinberg::Linux::ITimerHandler {
public:
    explicit TimerRelay(zel::platform::TimerHandler* target) : target(target) {}
    void PLUGIN_API onTimer() override {
        IPtr<TimerRelay> keep(this);
        if (target)
            target->onTimer();
    }
    zel::platform::TimerHandler* target;

    OBJ_METHODS(TimerRelay, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

HostRunLoop::HostRunLoop(Steinberg::Linux::IRunLoop* loop) : loop_(loop) {}

HostRunLoop::~HostRunLoop() {
    // Each call erases its own entry, so the loop asks for begin() afresh; a stepped iterator
    // would be invalid.
    while (!events_.empty())
        unregisterFileDescriptor(events_.begin()->first);
    while (!timers_.empty())
        unregisterTimer(timers_.begin()->first);
}

namespace {

// One handler's relay made and handed to the host with `enrol`; false when already there.
template <typename Relay, typename Handler, typename Enrol>
bool add(std::map<Handler*, IPtr<Relay>>& relays, Handler* handler, Enrol enrol) {
    // One registration per handler: a handler already watching descriptor 5 is refused for 7 and
    // keeps 5.
    if (!handler || relays.count(handler))
        return false;
    // owned() takes over the count from new, so a refused relay loses it on return.
    auto relay = Steinberg::owned(new Relay(handler));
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
    // This count outlives erase(), which drops the map's. target is cleared before the host is
    // called, so a callback during the withdrawal does nothing.
    const IPtr<Relay> relay = it->second;
    relays.erase(it);
    relay->target = nullptr;
    withdraw(relay.get());
    return true;
}

} // namespace

bool HostRunLoop::registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) {
    return loop_ &&
           add(events_, handler, [&](EventRelay* r) { return loop_->registerEventHandler(r, fd); });
}

bool HostRunLoop::unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) {
    // loop_ needs no test: an entry exists only if a non-null loop_ accepted it.
    return remove(events_, handler, [&](EventRelay* r) { loop_->unregisterEventHandler(r); });
}

bool HostRunLoop::registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) {
    return loop_ && add(timers_, handler,
                        [&](TimerRelay* r) { return loop_->registerTimer(r, milliseconds); });
}

bool HostRunLoop::unregisterTimer(zel::platform::TimerHandler* handler) {
    return remove(timers_, handler, [&](TimerRelay* r) { loop_->unregisterTimer(r); });
}

} // namespace trv::vst3
