// The Windows bundle entry. Windows calls DllMain when the library is mapped; a host then calls
// InitDll after LoadLibrary and ExitDll before FreeLibrary; the calls nest (moduleentrycount.h).
#include "moduleentrycount.h"

#include "pluginterfaces/base/fplatform.h"

#include <windows.h>

bool InitModule();
bool DeinitModule();

// The library's instance handle, for code that needs to find the bundle's files.
HINSTANCE ghInst = nullptr;
void* moduleHandle = nullptr;

extern "C" {

SMTG_EXPORT_SYMBOL bool InitDll() {
    return moduleentry::enter(InitModule);
}

SMTG_EXPORT_SYMBOL bool ExitDll() {
    return moduleentry::leave(DeinitModule);
}

} // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        ghInst = instance;
        moduleHandle = instance;
    }
    return TRUE;
}
