#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace zel::platform {

// The process-wide text machinery, made on first use and kept: building the font
// configuration and font map takes milliseconds, far too long for a paint. It goes only with
// the process: the bundles are linked never to be unloaded (-z nodelete). The fonts and lines
// made with it are kept by the KeptStore and go with the last view service.
struct TextService {
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    std::string fontFolder;
    std::vector<std::string> bundledFiles;
};

TextService& textService();

} // namespace zel::platform
