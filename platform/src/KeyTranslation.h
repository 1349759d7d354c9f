#pragma once

#include <cstdint>

namespace zel::platform {

// The replaced platform's key code for an X11 keysym; kKeyOther outside the table.
std::uint16_t keyCodeForKeysym(std::uint32_t keysym);

// Tells auto-repeats from presses: a press that follows a release of the same key with the
// same time stamp, or a press of a key that is already down, repeats.
class KeyRepeatDetector {
public:
    bool press(std::uint8_t keycode, std::uint32_t time);
    void release(std::uint8_t keycode, std::uint32_t time);

private:
    bool down_[256] = {};
    int lastReleased_ = -1;
    std::uint32_t lastReleaseTime_ = 0;
};

} // namespace zel::platform
