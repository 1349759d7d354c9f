#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const std::string kFonts = ZTV_TEST_FONTS_DIR;

// Reads metrics straight from a bundled font file, independently of the text layer.
class FontFile {
public:
    // The folder's name is UTF-8, which FreeType's own file opening does not take everywhere
    // (Windows): the bytes are read here.
    explicit FontFile(const std::string& name) {
        std::ifstream in(std::filesystem::u8path(kFonts + "/" + name), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FT_Init_FreeType(&library);
        if (!bytes.empty())
            FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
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
    std::vector<FT_Byte> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};
