#pragma once

#include "BundledFace.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::platform {

// The process-wide text machinery: the faces of the bundle's font folder, loaded on first use
// and kept for the process (the bundles are linked never to be unloaded, -z nodelete); no other
// fonts are ever seen. The faces at a size and the shaped lines made with them are kept by the
// KeptStore and go with the last view service.
struct TextService {
    FT_Library library = nullptr;
    std::string fontFolder;
    std::vector<std::string> bundledFiles;
    std::vector<std::unique_ptr<BundledFace>> faces; // in the order of their files' names
    // For names no face has: the bundled regular face. Null only when the folder gave none.
    const BundledFace* fallback = nullptr;

    // By PostScript name, then full name, then family name (its upright face nearest regular
    // weight); null when no face has the name.
    const BundledFace* byName(const std::string& name) const;
    // The face of `face`'s family and slant nearest bold weight; null when the family has none.
    const BundledFace* boldOf(const BundledFace& face) const;
    // The face to draw `character` with where the line's face is `face`: `face` itself when it
    // has it or no face does (its .notdef then stands in), else the first face that has it.
    const BundledFace* covering(const BundledFace& face, hb_codepoint_t character) const;
};

TextService& textService();

// FreeType's library is not thread-safe, and lines are shaped one at a time.
std::mutex& textLibrary();

} // namespace zel::platform
