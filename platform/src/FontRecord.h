#pragma once

#include "zel/platform/Font.h"

#include <pango/pango.h>

namespace zel::platform {

struct Font {
    PangoFont* font = nullptr;            // owned reference
    PangoFontDescription* desc = nullptr; // owned; absolute size in points
    double size = 0;
};

// A font object for an already loaded Pango font (takes its own reference).
Font* createFontFromPango(PangoFont* font, double size);

} // namespace zel::platform
