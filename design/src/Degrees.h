/*
 * Converts degrees to the radians that std::cos and std::sin take.
 */
#pragma once

namespace zel::design::win {

inline double radians(double degrees) {
    return degrees * (3.14159265358979323846 / 180.0);
}

} // namespace zel::design::win
