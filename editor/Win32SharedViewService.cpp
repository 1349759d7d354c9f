/*
 * Shares one Win32 view service among editors by a plain count, since no run loop has to be
 * tracked. The first acquire creates and installs it, and the release that brings the count to
 * zero uninstalls and destroys it.
 */
#include "SharedViewService.h"

#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/platform/Win32ViewService.h"

#include <memory>

namespace trv::editor {

namespace {

struct Shared {
    std::unique_ptr<zel::platform::Win32ViewService> service;
    int users = 0;
};

Shared& shared() {
    static Shared s;
    return s;
}

} // namespace

// The host's message loop runs the service: `loop` plays no part.
zel::platform::ViewService* SharedViewService::acquire(zel::platform::RunLoop*) {
    Shared& s = shared();
    if (!s.service) {
        if (ZelViewService())
            return nullptr;
        s.service = zel::platform::Win32ViewService::create();
        if (!s.service)
            return nullptr;
        ZelSetViewService(s.service.get());
    }
    // Reached only with a service in place, so a failed acquire is not counted and needs no
    // release.
    ++s.users;
    return s.service.get();
}

void SharedViewService::release(zel::platform::RunLoop*) {
    Shared& s = shared();
    // Testing for zero first keeps a surplus release from driving the count negative; going from 2
    // to 1 returns here.
    if (s.users == 0 || --s.users > 0)
        return;
    // Uninstalled before it is destroyed, and only if it is still the installed one.
    if (ZelViewService() == s.service.get())
        ZelSetViewService(nullptr);
    s.service.reset();
}

zel::platform::View* SharedViewService::createHostView(std::uintptr_t parent) {
    zel::platform::Win32ViewService* service = shared().service.get();
    return service ? service->createHostView(reinterpret_cast<void*>(parent)) : nullptr;
}

std::uintptr_t SharedViewService::windowOf(const zel::platform::View* view) {
    zel::platform::Win32ViewService* service = shared().service.get();
    return service ? reinterpret_cast<std::uintptr_t>(service->windowHandle(view)) : 0;
}

} // namespace trv::editor
