#include "SharedViewService.h"

#include "HostRunLoop.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/X11ViewService.h"

#include <memory>

namespace trv::vst3 {

namespace {

struct Shared {
    std::unique_ptr<HostRunLoop> loop;
    std::unique_ptr<zel::platform::X11ViewService> service;
    int users = 0;
};

Shared& shared() {
    static Shared s;
    return s;
}

} // namespace

zel::platform::X11ViewService* SharedViewService::acquire(Steinberg::Linux::IRunLoop* loop) {
    Shared& s = shared();
    if (!s.service) {
        if (!loop || ZelViewService())
            return nullptr;
        auto hostLoop = std::make_unique<HostRunLoop>(loop);
        auto service = zel::platform::X11ViewService::create(hostLoop.get());
        if (!service)
            return nullptr;
        s.loop = std::move(hostLoop);
        s.service = std::move(service);
        ZelSetViewService(s.service.get());
    }
    ++s.users;
    return s.service.get();
}

void SharedViewService::release() {
    Shared& s = shared();
    if (s.users == 0 || --s.users > 0)
        return;
    if (ZelViewService() == s.service.get())
        ZelSetViewService(nullptr);
    s.service.reset(); // leaves the run loop before the loop's adapter goes
    s.loop.reset();
}

} // namespace trv::vst3
