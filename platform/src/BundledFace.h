#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <string>
#include <vector>

namespace zel::platform {

// One face of a font file from the bundle's font folder, loaded from the file's bytes (read
// here, so a path in any script opens on every system) and kept for the process.
//
// Threads: the FreeType face is only touched while loading and then through Cairo, which locks
// it around each use; HarfBuzz reads its own face of the same bytes, which is safe from any
// thread.
struct BundledFace {
    std::string file;   // UTF-8 path
    std::string family; // the typographic family where the file names one ("Inter")
    // The names the face is found by, as they are compared: the PostScript and full names in
    // lower case, every family the name table gives in lower case without blanks.
    std::string postScriptKey;
    std::vector<std::string> fullNameKeys;
    std::vector<std::string> familyKeys;
    int weight = 400; // 100 to 900
    bool italic = false;
    unsigned glyphCount = 0;
    // Design units per em and the line's ascent and descent in them (descent positive).
    double unitsPerEm = 1000;
    double ascender = 0;
    double descender = 0;

    std::shared_ptr<const std::vector<unsigned char>> bytes;
    FT_Face ft = nullptr;
    hb_face_t* hb = nullptr;
    hb_font_t* coverage = nullptr; // unscaled, to ask which characters the face has
    cairo_font_face_t* cairo = nullptr;

    BundledFace() = default;
    BundledFace(const BundledFace&) = delete;
    BundledFace& operator=(const BundledFace&) = delete;
    ~BundledFace();

    bool has(hb_codepoint_t character) const;
};

// Names as they are compared: font names without case, family names without case or blanks.
std::string fontNameKey(std::string name);
std::string familyNameKey(const std::string& name);

// The faces of one font file's bytes (a collection gives several); none when the bytes are not
// a font FreeType reads. Calls into `library` are the caller's to serialize.
std::vector<std::unique_ptr<BundledFace>>
loadBundledFaces(FT_Library library, const std::string& file,
                 std::shared_ptr<const std::vector<unsigned char>> bytes);

} // namespace zel::platform
