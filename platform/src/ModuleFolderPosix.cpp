/*
 * Finds the loaded file that contains this function's own address and keeps its path up to the
 * last slash, or "." without one.
 */
#include "ModuleFolder.h"

#include <dlfcn.h>

namespace zel::platform {

std::string moduleFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&moduleFolder), &info) || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace zel::platform
