#pragma once

#include <windows.h>

#include <string>

namespace trv::render {

// The path an open file ends at, links followed, without the \\?\ prefix where it is a plain
// drive path; empty when the system gives none.
std::wstring finalPathOf(HANDLE handle);

} // namespace trv::render
