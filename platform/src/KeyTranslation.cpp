/*
 * Maps X11 keysyms to the platform's key codes and tells held keys from fresh presses. The
 * detector works only if it is fed each press and release in the order they arrive, since it
 * remembers just the latest release.
 */
#include "KeyTranslation.h"
#include "zel/platform/Event.h"

namespace zel::platform {

std::uint16_t keyCodeForKeysym(std::uint32_t keysym) {
    switch (keysym) {
    case 0xff0d: // Return
        return kKeyReturn;
    case 0xff09: // Tab
    case 0xfe20: // ISO_Left_Tab (Shift+Tab)
        return kKeyTab;
    case 0x0020: // space
        return kKeySpace;
    case 0xff08: // BackSpace
        return kKeyBackspace;
    case 0xff1b: // Escape
        return kKeyEscape;
    case 0xff50: // Home
        return kKeyHome;
    case 0xff55: // Prior
        return kKeyPageUp;
    case 0xffff: // Delete
        return kKeyForwardDelete;
    case 0xff57: // End
        return kKeyEnd;
    case 0xff56: // Next
        return kKeyPageDown;
    case 0xff51: // Left
        return kKeyLeft;
    case 0xff53: // Right
        return kKeyRight;
    case 0xff54: // Down
        return kKeyDown;
    case 0xff52: // Up
        return kKeyUp;
    default:
        return kKeyOther;
    }
}

bool KeyRepeatDetector::press(std::uint8_t keycode, std::uint32_t time) {
    // A release of key 38 at time 5000 followed by its press at 5000 is a repeat; a press at 5001
    // is new. Any press clears the remembered release, so it can match only the very next one.
    const bool repeat = down_[keycode] || (lastReleased_ == keycode && lastReleaseTime_ == time);
    down_[keycode] = true;
    lastReleased_ = -1;
    return repeat;
}

void KeyRepeatDetector::release(std::uint8_t keycode, std::uint32_t time) {
    down_[keycode] = false;
    lastReleased_ = keycode;
    lastReleaseTime_ = time;
}

} // namespace zel::platform
