#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "zel/platform/RunLoop.h"

#include <map>

namespace trv::vst3 {

class EventRelay;
class TimerRelay;

// The host's run loop as the platform's: each handler the platform registers is represented
// towards the host by a counted relay object, which is cut off from its handler when it is
// unregistered, so a host that calls a stale relay, or keeps one past unregistering, reaches
// nothing. Holds a counted reference on the host's loop.
class HostRunLoop final : public zel::platform::RunLoop {
public:
    explicit HostRunLoop(Steinberg::Linux::IRunLoop* loop);
    ~HostRunLoop() override; // unregisters whatever is still registered
    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    bool registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) override;
    bool unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) override;
    bool registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) override;
    bool unregisterTimer(zel::platform::TimerHandler* handler) override;

private:
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop_;
    std::map<zel::platform::FileDescriptorHandler*, Steinberg::IPtr<EventRelay>> events_;
    std::map<zel::platform::TimerHandler*, Steinberg::IPtr<TimerRelay>> timers_;
};

} // namespace trv::vst3
