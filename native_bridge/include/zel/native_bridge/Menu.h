#pragma once

#include "zel/native_bridge/WindowTypes.h"

#include <cstdint>

namespace zel::platform {
struct Menu;
}

inline constexpr unsigned MF_GRAYED = 0x0001;   // ignored: every item is enabled
inline constexpr unsigned MF_DISABLED = 0x0002; // ignored
inline constexpr unsigned MF_CHECKED = 0x0008;
inline constexpr unsigned MF_SEPARATOR = 0x0800; // ignored: an ordinary item

// Records the tag of the item chosen while its menu is up.
class ZelTorVexAUNativeViewMenuTarget {
public:
    void choose(std::int64_t senderTag) { selected_ = senderTag; }
    std::int64_t selected() const { return selected_; }
    void setSelected(std::int64_t value) { selected_ = value; }

private:
    std::int64_t selected_ = 0;
};

// What a menu handle points to.
struct ZelMenu {
    zel::platform::Menu* menu = nullptr;               // owned
    ZelTorVexAUNativeViewMenuTarget* target = nullptr; // owned
};

void* CreatePopupMenu();
// Appends an enabled item (checked with MF_CHECKED); 0 for a null handle.
int AppendMenuW(void* menu, unsigned flags, unsigned long id, const wchar_t* text);
// Modal; (x, y) in the window's view units. The chosen item's id, or 0 when dismissed, for a
// null handle, or a null or dead window.
std::int64_t TrackPopupMenuEx(void* menu, unsigned flags, int x, int y, ZelWindow* window,
                              void* params);
int DestroyMenu(void* menu);
