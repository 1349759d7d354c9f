#pragma once

#include <cstdint>

namespace zel::platform {

// The host's event loop, as the X11 backend uses it: a handler called when a file
// descriptor is readable and repeating timers. A VST3 host's run loop maps onto it one
// to one; tests run a small poll loop of their own.
class FileDescriptorHandler {
public:
    virtual ~FileDescriptorHandler() = default;
    virtual void onFileDescriptorReady(int fd) = 0;
};

class TimerHandler {
public:
    virtual ~TimerHandler() = default;
    virtual void onTimer() = 0;
};

class RunLoop {
public:
    virtual ~RunLoop() = default;
    virtual bool registerFileDescriptor(FileDescriptorHandler* handler, int fd) = 0;
    virtual bool unregisterFileDescriptor(FileDescriptorHandler* handler) = 0;
    virtual bool registerTimer(TimerHandler* handler, std::uint64_t milliseconds) = 0;
    virtual bool unregisterTimer(TimerHandler* handler) = 0;
};

} // namespace zel::platform
