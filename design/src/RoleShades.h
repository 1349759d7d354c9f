#pragma once

#include "zel/design/ColorRole.h"
#include "zel/gdiplus/Color.h"

namespace zel::design::win {

// The shades each role gives a button and a knob. Values outside the enumeration, and for
// knobs also red and green, take cyan's.
struct ButtonShades {
    Gdiplus::Color accent;    // the accent line, before its alpha is replaced
    Gdiplus::Color litTop;    // lit body, top
    Gdiplus::Color litBottom; // lit body, bottom
};
ButtonShades buttonShades(ColorRole role);

struct KnobRingShades {
    Gdiplus::Color start;
    Gdiplus::Color end;
};
KnobRingShades knobRingShades(ColorRole role);

} // namespace zel::design::win
