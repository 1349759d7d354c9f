#pragma once

#include <windows.h>

namespace zel::platform {

// The module's one window class for the view service's windows, registered with the module's
// own instance under a name that holds the module's address, so two copies of the module in one
// process each have their own. Counted: registered with the first user, unregistered with the
// last, so the module can be unloaded and loaded again.
class Win32WindowClass {
public:
    // Registers the class on first use; false when that fails.
    static bool acquire(WNDPROC procedure);
    static void release();
    static const wchar_t* name();
    // The instance of the module this code is in (a DLL's, not the process's).
    static HINSTANCE instance();
};

} // namespace zel::platform
