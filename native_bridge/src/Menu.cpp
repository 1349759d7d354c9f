/*
 * Runs popup menus on top of platform menus. A handle is a ZelMenu that pairs the platform menu
 * with a target holding the last choice. Item ids travel as platform tags, so the tag reported by
 * the platform is directly the result of TrackPopupMenuEx.
 */
#include "zel/native_bridge/Menu.h"

#include "WindowRegistry.h"
#include "zel/native_bridge/NativeView.h"
#include "zel/native_bridge/ViewServiceAccess.h"
#include "zel/native_bridge/Window.h"
#include "zel/native_bridge/ZelText.h"

using namespace zel::native_bridge;

void* CreatePopupMenu() {
    zel::platform::ViewService* service = ZelViewService();
    if (!service)
        return nullptr;
    return new ZelMenu{service->createMenu(), new ZelTorVexAUNativeViewMenuTarget()};
}

int AppendMenuW(void* handle, unsigned flags, unsigned long id, const wchar_t* text) {
    zel::platform::ViewService* service = ZelViewService();
    if (!handle || !service)
        return 0;
    auto* menu = static_cast<ZelMenu*>(handle);
    // Only MF_CHECKED has an effect: id 7 with that flag becomes a checked item with tag 7.
    service->addMenuItem(menu->menu, ZelText::utf16(text), static_cast<std::int64_t>(id),
                         (flags & MF_CHECKED) != 0);
    return 1;
}

std::int64_t TrackPopupMenuEx(void* handle, unsigned, int x, int y, ZelWindow* window, void*) {
    zel::platform::ViewService* service = ZelViewService();
    if (!handle || !service || !live(window))
        return 0;
    auto* menu = static_cast<ZelMenu*>(handle);
    // Reset first, so that dismissing the menu yields 0 and not the choice of an earlier showing.
    // An item with id 0 therefore looks the same as a dismissal.
    menu->target->setSelected(0);
    std::int64_t tag = 0;
    if (service->popUpMenu(menu->menu, zel::platform::Point{double(x), double(y)},
                           window->view->platformView(), &tag))
        menu->target->choose(tag);
    return menu->target->selected();
}

int DestroyMenu(void* handle) {
    if (!handle)
        return 1;
    auto* menu = static_cast<ZelMenu*>(handle);
    // The parts owned by the record go before the record that points to them.
    delete menu->target;
    if (zel::platform::ViewService* service = ZelViewService())
        service->release(menu->menu);
    delete menu;
    return 1;
}
