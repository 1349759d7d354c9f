#pragma once

#include "zel/platform/RunLoop.h"

#include <map>

namespace trv::editor {

// A run loop standing for one of several: every handler is registered with the current target
// and can be moved whole to another, with the same descriptor or period, while the old target
// is still alive. Unregisters what is still registered when it goes.
class MovingRunLoop final : public zel::platform::RunLoop {
public:
    explicit MovingRunLoop(zel::platform::RunLoop* target) : target_(target) {}
    ~MovingRunLoop() override;
    MovingRunLoop(const MovingRunLoop&) = delete;
    MovingRunLoop& operator=(const MovingRunLoop&) = delete;

    bool registerFileDescriptor(zel::platform::FileDescriptorHandler* handler, int fd) override;
    bool unregisterFileDescriptor(zel::platform::FileDescriptorHandler* handler) override;
    bool registerTimer(zel::platform::TimerHandler* handler, std::uint64_t milliseconds) override;
    bool unregisterTimer(zel::platform::TimerHandler* handler) override;

    zel::platform::RunLoop* target() const { return target_; }
    // Takes every handler out of the current target and registers it with `target`.
    void moveTo(zel::platform::RunLoop* target);

private:
    zel::platform::RunLoop* target_;
    std::map<zel::platform::FileDescriptorHandler*, int> events_;
    std::map<zel::platform::TimerHandler*, std::uint64_t> timers_;
};

} // namespace trv::editor
