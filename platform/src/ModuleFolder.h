#pragma once

#include <string>

namespace zel::platform {

// The folder, in UTF-8, of the loaded module (shared library or program) this code was linked
// into, without a trailing separator; empty when the system does not say.
std::string moduleFolder();

} // namespace zel::platform
