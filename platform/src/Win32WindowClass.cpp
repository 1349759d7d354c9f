/*
 * Registers one counted window class, taking both its name and its module instance from the
 * address of `users`.
 */
#include "Win32WindowClass.h"

#include <cstdint>
#include <cwchar>

namespace zel::platform {

namespace {

int users = 0;
wchar_t className[48];

} // namespace

HINSTANCE Win32WindowClass::instance() {
    HMODULE module = nullptr;
    // The address selects the module; its reference count stays as it was, so there is nothing to
    // free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&users), &module);
    return module;
}

const wchar_t* Win32WindowClass::name() {
    // Built on first use: 8 characters, up to 16 hex digits and the terminator fit in 48.
    if (!className[0])
        std::swprintf(className, sizeof className / sizeof *className, L"ZelView-%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&users)));
    return className;
}

bool Win32WindowClass::acquire(WNDPROC procedure) {
    if (users == 0) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS; // a second press in time arrives as a double click
        wc.lpfnWndProc = procedure;
        wc.hInstance = instance();
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = name();
        if (!RegisterClassExW(&wc))
            return false;
    }
    // Not reached when registration fails, so a failed acquire must not be paired with a release.
    ++users;
    return true;
}

void Win32WindowClass::release() {
    // Windows of the class must be destroyed before the last release: unregistering fails while
    // one exists.
    if (users > 0 && --users == 0)
        UnregisterClassW(name(), instance());
}

} // namespace zel::platform
