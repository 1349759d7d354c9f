#pragma once

#include "zel/platform/Font.h"

#include <pango/pango.h>

#include <string>

namespace zel::platform {

struct Font {
    PangoFont* font = nullptr;            // owned reference
    PangoFontDescription* desc = nullptr; // owned; absolute size in points
    double size = 0;
    // The description as text, made once: caches keyed by it are asked on every paint.
    std::string key;
};

// A font object for an already loaded Pango font (takes its own reference).
Font* createFontFromPango(PangoFont* font, double size);

} // namespace zel::platform
