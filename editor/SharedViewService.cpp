/*
 * Shares one X11 view service among editors, counting them by the run loops they bring. The first
 * acquire builds the service on a movable loop and installs it; later ones only add a user. A
 * release moves the service off a loop that no user has left, and the last one uninstalls and
 * destroys it. The state is one function-local static without a lock of its own.
 */
#include "SharedViewService.h"

#include "MovingRunLoop.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/X11ViewService.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace trv::editor {

namespace {

using zel::platform::RunLoop;

// Members are destroyed in reverse order, so the service goes before the loop it was created on.
struct Shared {
    std::unique_ptr<MovingRunLoop> loop;
    std::unique_ptr<zel::platform::X11ViewService> service;
    std::vector<RunLoop*> users; // one entry per acquire, in order
};

Shared& shared() {
    static Shared s;
    return s;
}

} // namespace

zel::platform::ViewService* SharedViewService::acquire(RunLoop* loop) {
    Shared& s = shared();
    if (!loop)
        return nullptr;
    if (!s.service) {
        // A service installed by others is left in place and not shared.
        if (ZelViewService())
            return nullptr;
        auto moving = std::make_unique<MovingRunLoop>(loop);
        auto service = zel::platform::X11ViewService::create(moving.get());
        if (!service)
            return nullptr;
        s.loop = std::move(moving);
        s.service = std::move(service);
        ZelSetViewService(s.service.get());
    }
    s.users.push_back(loop);
    return s.service.get();
}

void SharedViewService::release(RunLoop* loop) {
    Shared& s = shared();
    const auto user = std::find(s.users.begin(), s.users.end(), loop);
    if (user == s.users.end())
        return;
    s.users.erase(user);
    if (!s.users.empty()) {
        // With users A and B on target A, releasing A moves to B; with A listed twice, releasing
        // one moves nothing.
        if (std::find(s.users.begin(), s.users.end(), s.loop->target()) == s.users.end())
            s.loop->moveTo(s.users.front());
        return;
    }
    if (ZelViewService() == s.service.get())
        ZelSetViewService(nullptr);
    s.service.reset(); // leaves the run loop before the loop goes
    s.loop.reset();
}

zel::platform::View* SharedViewService::createHostView(std::uintptr_t parent) {
    zel::platform::X11ViewService* service = shared().service.get();
    // A larger value would be cut to 32 bits by the cast and name another window.
    if (!service || parent > UINT32_MAX)
        return nullptr;
    return service->createHostView(static_cast<std::uint32_t>(parent));
}

std::uintptr_t SharedViewService::windowOf(const zel::platform::View* view) {
    zel::platform::X11ViewService* service = shared().service.get();
    return service ? service->windowId(view) : 0;
}

} // namespace trv::editor
