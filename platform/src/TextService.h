#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace zel::platform {

// The process-wide text machinery, made on first use and kept: building the font
// configuration and font map takes milliseconds, far too long for a paint.
struct TextService {
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    std::string fontFolder;
    std::vector<std::string> bundledFiles;
};

TextService& textService();

} // namespace zel::platform
