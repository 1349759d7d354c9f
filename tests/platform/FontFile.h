#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <string>

inline const std::string kFonts = ZTV_TEST_FONTS_DIR;

// Reads metrics straight from a bundled font file, independently of the text layer.
class FontFile {
public:
    explicit FontFile(const std::string& name) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, (kFonts + "/" + name).c_str(), 0, &face);
    }
    ~FontFile() {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool ok() const { return face != nullptr; }
    double perUnit(double size) const { return size / face->units_per_EM; }
    double advance(char32_t c, double size) const {
        FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE);
        return face->glyph->metrics.horiAdvance * perUnit(size);
    }
    unsigned glyph(char32_t c) const { return FT_Get_Char_Index(face, c); }
    double ascender(double size) const {
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        return hhea->Ascender * perUnit(size);
    }
    double descender(double size) const {
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        return -hhea->Descender * perUnit(size);
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};
