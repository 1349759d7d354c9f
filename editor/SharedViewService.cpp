#include "SharedViewService.h"

#include "HostRunLoop.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/X11ViewService.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace trv::vst3 {

namespace {

using Steinberg::IPtr;
using Steinberg::Linux::IRunLoop;

struct Shared {
    std::unique_ptr<HostRunLoop> loop;
    std::unique_ptr<zel::platform::X11ViewService> service;
    std::vector<IPtr<IRunLoop>> users; // one entry per acquire, in order
};

Shared& shared() {
    static Shared s;
    return s;
}

} // namespace

zel::platform::X11ViewService* SharedViewService::acquire(IRunLoop* loop) {
    Shared& s = shared();
    if (!loop)
        return nullptr;
    if (!s.service) {
        if (ZelViewService())
            return nullptr;
        auto hostLoop = std::make_unique<HostRunLoop>(loop);
        auto service = zel::platform::X11ViewService::create(hostLoop.get());
        if (!service)
            return nullptr;
        s.loop = std::move(hostLoop);
        s.service = std::move(service);
        ZelSetViewService(s.service.get());
    }
    s.users.emplace_back(loop);
    return s.service.get();
}

void SharedViewService::release(IRunLoop* loop) {
    Shared& s = shared();
    const auto user = std::find(s.users.begin(), s.users.end(), loop);
    if (user == s.users.end())
        return;
    s.users.erase(user);
    if (!s.users.empty()) {
        if (std::find(s.users.begin(), s.users.end(), s.loop->hostLoop()) == s.users.end())
            s.loop->moveTo(s.users.front());
        return;
    }
    if (ZelViewService() == s.service.get())
        ZelSetViewService(nullptr);
    s.service.reset(); // leaves the run loop before the loop's adapter goes
    s.loop.reset();
}

} // namespace trv::vst3
