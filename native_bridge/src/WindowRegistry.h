#pragma once

#include "zel/native_bridge/WindowTypes.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

// The layer's process-wide state, shared by every window of every editor in the process;
// it lives from the module's loading to its unloading.
namespace zel::native_bridge {

extern std::map<std::wstring, WNDPROC> classes;
extern std::set<ZelWindow*> windows;
extern ZelWindow* captured;
extern ZelWindow* focused;
extern ZelWindow* foreground;
extern std::uint64_t modifiers; // platform flags of the last mouse, wheel or key event
extern bool unhandledNativeKey;

bool live(const ZelWindow* window);
// The one delivery rule: to a live window with a procedure, else nothing (0).
LRESULT send(ZelWindow* window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// The topmost window of the tree holding `window` (which must be live).
ZelWindow* topmost(ZelWindow* window);
// Half away from zero, as every coordinate of the layer is rounded.
std::int64_t roundHalfAway(double value);

} // namespace zel::native_bridge
