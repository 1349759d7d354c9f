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
    while (!events_.empty())
        unregisterFileDescriptor(events_.begin()->first);
    while (!timers_.empty())
        unregisterTimer(timers_.begin()->first);
}

bool HostRunLoop::registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) {
    if (!handler || !loop_ || events_.count(handler))
        return false;
    auto relay = Steinberg::owned(new EventRelay(handler));
    if (loop_->registerEventHandler(relay, fd) != kResultOk)
        return false;
    events_.emplace(handler, relay);
    return true;
}

bool HostRunLoop::unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) {
    const auto it = events_.find(handler);
    if (it == events_.end())
        return false;
    const IPtr<EventRelay> relay = it->second;
    events_.erase(it);
    relay->target = nullptr;
    loop_->unregisterEventHandler(relay);
    return true;
}

bool HostRunLoop::registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) {
    if (!handler || !loop_ || timers_.count(handler))
        return false;
    auto relay = Steinberg::owned(new TimerRelay(handler));
    if (loop_->registerTimer(relay, milliseconds) != kResultOk)
        return false;
    timers_.emplace(handler, relay);
    return true;
}

bool HostRunLoop::unregisterTimer(zel::platform::TimerHandler* handler) {
    const auto it = timers_.find(handler);
    if (it == timers_.end())
        return false;
    const IPtr<TimerRelay> relay = it->second;
    timers_.erase(it);
    relay->target = nullptr;
    loop_->unregisterTimer(relay);
    return true;
}

} // namespace trv::vst3
