// The Linux bundle entry. A host calls ModuleEntry right after dlopen and ModuleExit before
// dlclose; the calls nest (moduleentrycount.h).
#include "moduleentrycount.h"

#include "pluginterfaces/base/fplatform.h"

bool InitModule();
bool DeinitModule();

// The library handle the host passed in, for code that needs to find the bundle's files.
void* moduleHandle = nullptr;

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) {
    return moduleentry::enter([sharedLibraryHandle] {
        moduleHandle = sharedLibraryHandle;
        return InitModule();
    });
}

SMTG_EXPORT_SYMBOL bool ModuleExit() {
    return moduleentry::leave([] {
        moduleHandle = nullptr;
        return DeinitModule();
    });
}

} // extern "C"
