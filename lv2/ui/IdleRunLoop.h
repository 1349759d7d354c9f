#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <vector>

namespace trv::lv2 {

// The editor's run loop inside an LV2 UI, which owns no loop of its own: the host's idle calls
// service it, without waiting. Each service calls the handlers whose descriptor is readable at
// that moment and the timers that are due; a timer that fell behind fires once and is due again
// one interval later. A handler unregistered during a service is not called after that.
class IdleRunLoop final : public Steinberg::FObject, public Steinberg::Linux::IRunLoop {
public:
    using tresult = Steinberg::tresult;

    tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    void service();
    // Handlers and timers registered and not unregistered.
    std::size_t registeredCount() const { return events_.size() + timers_.size(); }

    OBJ_METHODS(IdleRunLoop, FObject)
    DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::Linux::IRunLoop)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

private:
    using Clock = std::chrono::steady_clock;
    struct Event {
        Steinberg::IPtr<Steinberg::Linux::IEventHandler> handler;
        int fd;
    };
    struct Timer {
        Steinberg::IPtr<Steinberg::Linux::ITimerHandler> handler;
        Clock::duration interval;
        Clock::time_point due;
    };
    bool registered(Steinberg::Linux::IEventHandler* handler) const;
    Timer* timerOf(Steinberg::Linux::ITimerHandler* handler);

    std::vector<Event> events_;
    std::vector<Timer> timers_;
};

} // namespace trv::lv2
