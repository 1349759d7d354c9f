// The Linux bundle entry. A host calls ModuleEntry right after dlopen and ModuleExit before
// dlclose; the calls nest, so only the first entry and the last exit reach the plug-in's hooks.
#include "pluginterfaces/base/fplatform.h"

#include <atomic>

bool InitModule();
bool DeinitModule();

// The library handle the host passed in, for code that needs to find the bundle's files.
void* moduleHandle = nullptr;

namespace {
std::atomic<int> entryCount{0};
}

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) {
    if (++entryCount != 1)
        return true;
    moduleHandle = sharedLibraryHandle;
    return InitModule();
}

SMTG_EXPORT_SYMBOL bool ModuleExit() {
    const int remaining = --entryCount;
    if (remaining > 0)
        return true;
    if (remaining < 0) {
        // An exit without an entry: keep the count balanced and leave the plug-in alone.
        entryCount = 0;
        return false;
    }
    moduleHandle = nullptr;
    return DeinitModule();
}

} // extern "C"
