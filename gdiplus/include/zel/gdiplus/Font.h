#pragma once

#include <string>

namespace zel::platform {
struct Font;
}

namespace Gdiplus {

enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1 };

// A new platform font for a family name. Where the platform has no Segoe family for a name
// containing "Segoe", the bundled faces stand in: Inter Light for a name containing "Light"
// (whatever the style), Inter Bold for style 1, else Inter Regular. Style 1 elsewhere asks
// for the bold copy. The caller releases the font.
zel::platform::Font* font(const wchar_t* name, float size, int style);

class Font {
public:
    Font(const wchar_t* familyName, float size, int style = FontStyleRegular)
        : font(Gdiplus::font(familyName, size, style)), size(size) {}
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    zel::platform::Font* font; // owned
    float size;
};

class FontFamily {
public:
    explicit FontFamily(const wchar_t* name) : name(name ? name : L"") {}
    std::wstring name;
};

// The UTF-16 form of a wide text cut to `length` units (negative: all of it).
std::u16string textUnits(const wchar_t* text, int length);

} // namespace Gdiplus
