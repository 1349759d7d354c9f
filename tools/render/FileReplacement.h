#pragma once

#include <string>

namespace trv::render {

// Files are written beside their target under a temporary name and moved into place only when
// complete, so that a failed write never leaves a half-written file where an old one was.

// The temporary name for a file about to be written to `path`.
std::string temporaryPathFor(const std::string& path);

// Renames the complete `temporary` over `path`; on failure removes it and sets a one-line `error`.
bool moveIntoPlace(const std::string& temporary, const std::string& path, std::string& error);

} // namespace trv::render
