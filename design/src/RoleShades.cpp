/*
 * Looks up the fixed shades of a role, with one switch for buttons and one for knob rings. Cyan's
 * shades follow each switch instead of sitting in a case, so a value that matches no case gets
 * them too.
 */
#include "RoleShades.h"

#include "zel/design/Palette.h"

namespace zel::design::win {

using Gdiplus::Color;

ButtonShades buttonShades(ColorRole role) {
    switch (role) {
    case ColorRole::amber:
        return {amber, Color(255, 101, 80, 34), Color(255, 51, 39, 14)};
    case ColorRole::magenta:
        return {magenta, Color(255, 100, 38, 77), Color(255, 51, 19, 40)};
    case ColorRole::red:
        return {red, Color(255, 100, 42, 42), Color(255, 51, 21, 21)};
    case ColorRole::green:
        return {green, Color(255, 36, 84, 58), Color(255, 17, 43, 28)};
    // Listing cyan without a default lets compilers that check enum switches warn when a new role
    // is not handled.
    case ColorRole::cyan:
        break;
    }
    return {cyan, Color(255, 32, 86, 91), Color(255, 16, 41, 44)};
}

KnobRingShades knobRingShades(ColorRole role) {
    switch (role) {
    case ColorRole::amber:
        return {Color(255, 255, 203, 82), Color(255, 220, 153, 34)};
    case ColorRole::magenta:
        return {Color(255, 234, 66, 185), Color(255, 210, 24, 160)};
    case ColorRole::cyan:
    case ColorRole::red:
    case ColorRole::green:
        break;
    }
    return {Color(255, 0, 233, 239), Color(255, 0, 177, 203)};
}

} // namespace zel::design::win
