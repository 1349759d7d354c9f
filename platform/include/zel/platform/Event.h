#pragma once

#include "zel/platform/Geometry.h"

#include <cstdint>

namespace zel::platform {

// Modifier flags, with the replaced platform's bit values.
inline constexpr std::uint64_t kShiftKeyMask = 0x20000;
inline constexpr std::uint64_t kControlKeyMask = 0x40000;
inline constexpr std::uint64_t kAlternateKeyMask = 0x80000;
inline constexpr std::uint64_t kCommandKeyMask = 0x100000;

// Hardware key codes of the replaced platform for the keys the window layer translates.
inline constexpr std::uint16_t kKeyReturn = 36;
inline constexpr std::uint16_t kKeyTab = 48;
inline constexpr std::uint16_t kKeySpace = 49;
inline constexpr std::uint16_t kKeyBackspace = 51;
inline constexpr std::uint16_t kKeyEscape = 53;
inline constexpr std::uint16_t kKeyHome = 115;
inline constexpr std::uint16_t kKeyPageUp = 116;
inline constexpr std::uint16_t kKeyForwardDelete = 117;
inline constexpr std::uint16_t kKeyEnd = 119;
inline constexpr std::uint16_t kKeyPageDown = 121;
inline constexpr std::uint16_t kKeyLeft = 123;
inline constexpr std::uint16_t kKeyRight = 124;
inline constexpr std::uint16_t kKeyDown = 125;
inline constexpr std::uint16_t kKeyUp = 126;
// Every other key.
inline constexpr std::uint16_t kKeyOther = 0xFFFF;

enum class EventType { mouseDown, mouseDragged, mouseUp, scrollWheel, keyDown };

struct Event {
    EventType type = EventType::mouseDown;
    int clickCount = 0;
    std::uint64_t modifierFlags = 0;
    // In the space of the outermost view of the tree (the host's view): y down, view units.
    Point locationInWindow;
    double scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    std::uint16_t keyCode = kKeyOther;
    bool isARepeat = false;
    // The backend's own record of the event, for handing a key on; 0 when there is none.
    std::uint64_t platformEvent = 0;
};

} // namespace zel::platform
