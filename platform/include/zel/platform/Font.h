#pragma once

#include "zel/platform/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform {

struct Path;

// Fonts are the faces shipped in the bundle's font folder, never the system's. Sizes are in
// points, one point one user unit; a size that is not positive is 12, one past 16384 is 16384.
struct Font;

// Names of the bundled faces, usable with createFontWithName.
inline constexpr char16_t kBundledFontRegular[] = u"Inter-Regular";
inline constexpr char16_t kBundledFontLight[] = u"Inter-Light";
inline constexpr char16_t kBundledFontBold[] = u"Inter-Bold";

// The folder of the bundled faces. Takes effect if set before the first font is made;
// otherwise the folder is Resources/fonts beside the folder of the loaded library
// (the bundle's Contents/<arch>/ next to Contents/Resources/fonts).
void setBundledFontFolder(const std::string& folder);
std::string bundledFontFolder();
// The font files taken from the bundled folder.
std::vector<std::string> bundledFontFiles();

// A font by PostScript name, full name or family name (tried in that order, without regard
// to case). An unknown name gives the fallback face (the bundled regular face), whose family
// name tells it apart; null only when the folder holds no face at all.
Font* createFontWithName(const char16_t* name, std::size_t length, double size);
// The same family with the bold trait at `size`, or null when the family has none.
Font* createCopyWithBoldTrait(const Font* font, double size);
void release(Font* font);

std::u16string fontFamilyName(const Font* font);
double fontSize(const Font* font);
double fontAscent(const Font* font);
double fontDescent(const Font* font);
// The outline of one glyph in the font's y-up space (origin on the baseline at the glyph's
// origin), mapped through `transform` (may be null). Null for a glyph without an outline.
Path* createPathForGlyph(const Font* font, std::uint32_t glyph, const Transform* transform);

} // namespace zel::platform
