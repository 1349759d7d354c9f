/*
 * Looks up platform fonts by name and style and turns wide text into the UTF-16 units the layout
 * calls take. A lookup tries the requested name first, replaces the result by a bundled face if a
 * Segoe request came back as another family, and otherwise looks for a bold copy if asked. The
 * caller owns the font it gets and must be ready for null.
 */
#include "zel/gdiplus/Font.h"

#include "zel/native_bridge/ZelText.h"
#include "zel/platform/Font.h"

namespace Gdiplus {

namespace {

bool contains(const std::u16string& text, const char16_t* part) {
    return text.find(part) != std::u16string::npos;
}

zel::platform::Font* fontNamed(const std::u16string& name, double size) {
    return zel::platform::createFontWithName(name.data(), name.size(), size);
}

} // namespace

std::u16string textUnits(const wchar_t* text, int length) {
    std::u16string units = ZelText::utf16(text);
    // A negative length takes the whole text. Otherwise it is an upper limit in UTF-16 units: 3
    // cuts "Hello" to "Hel", 9 leaves it whole.
    if (length >= 0 && units.size() > static_cast<std::size_t>(length))
        units.resize(static_cast<std::size_t>(length));
    return units;
}

zel::platform::Font* font(const wchar_t* name, float size, int style) {
    const std::u16string requested = ZelText::utf16(name);
    zel::platform::Font* made = fontNamed(requested, size);
    if (!made)
        return nullptr;
    if (contains(requested, u"Segoe") && !contains(zel::platform::fontFamilyName(made), u"Segoe")) {
        // No Segoe here: the faces shipped in the bundle stand in.
        zel::platform::release(made);
        const char16_t* substitute = contains(requested, u"Light")
                                         ? zel::platform::kBundledFontLight
                                     : style == FontStyleBold ? zel::platform::kBundledFontBold
                                                              : zel::platform::kBundledFontRegular;
        return fontNamed(substitute, size);
    }
    if (style == FontStyleBold) {
        // If there is no bold copy, the font already made is returned as it is.
        if (zel::platform::Font* bold = zel::platform::createCopyWithBoldTrait(made, size)) {
            zel::platform::release(made);
            return bold;
        }
    }
    return made;
}

Font::~Font() {
    zel::platform::release(font);
}

} // namespace Gdiplus
