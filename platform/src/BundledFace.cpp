/*
 * Turns the bytes of a font file into faces that can be looked up by name and style and used
 * through FreeType, HarfBuzz and Cairo. loadBundledFaces counts the faces, then loads each one and
 * leaves out those that fail. Names are reduced to keys while loading, so a lookup that reduces
 * its own name the same way can compare plain strings. All the handles read one shared buffer,
 * which must outlive them.
 */
#include "BundledFace.h"

#include "Utf.h"

#include <cairo-ft.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>

namespace zel::platform {

namespace {

// A name table entry as UTF-8: UTF-16BE on the Unicode and Windows platforms, ASCII from the
// Macintosh Roman ones; empty for other encodings.
std::string decode(const FT_SfntName& name) {
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
        name.platform_id == TT_PLATFORM_MICROSOFT) {
        std::u16string units;
        // Joins two bytes, high one first: 00 49 becomes U+0049, "I". An odd byte at the end is
        // ignored.
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
            units += static_cast<char16_t>(name.string[i] << 8 | name.string[i + 1]);
        return utf8FromUtf16(units.data(), units.size());
    }
    std::string out;
    if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
        // Mac Roman agrees with ASCII only below 0x80, so higher bytes are dropped rather than
        // misread.
        for (FT_UInt i = 0; i < name.string_len; ++i)
            if (name.string[i] < 0x80)
                out += static_cast<char>(name.string[i]);
    }
    return out;
}

// Empty keys are left out, so a name that could not be decoded never becomes something to match.
void addOnce(std::vector<std::string>& keys, std::string key) {
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(std::move(key));
}

void readNames(BundledFace& face) {
    if (const char* ps = FT_Get_Postscript_Name(face.ft))
        face.postScriptKey = fontNameKey(ps);
    if (face.ft->family_name) {
        face.family = face.ft->family_name;
        addOnce(face.familyKeys, familyNameKey(face.family));
    }
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face.ft);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        // A non-zero result is a FreeType error; that entry is skipped and the rest are still
        // read.
        if (FT_Get_Sfnt_Name(face.ft, i, &name))
            continue;
        if (name.name_id == TT_NAME_ID_FULL_NAME)
            addOnce(face.fullNameKeys, fontNameKey(decode(name)));
        else if (name.name_id == TT_NAME_ID_FONT_FAMILY ||
                 name.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            addOnce(face.familyKeys, familyNameKey(decode(name)));
    }
}

void readStyle(BundledFace& face) {
    face.italic = face.ft->style_flags & FT_STYLE_FLAG_ITALIC;
    // The bold flag gives only a coarse 400 or 700, kept when the OS/2 table has no usable weight.
    // FreeType marks a missing table with version 0xFFFF.
    face.weight = face.ft->style_flags & FT_STYLE_FLAG_BOLD ? 700 : 400;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        face.weight = os2->usWeightClass;
}

std::unique_ptr<BundledFace>
loadFace(FT_Library library, const std::string& file,
         const std::shared_ptr<const std::vector<unsigned char>>& bytes, FT_Long index,
         hb_blob_t* blob) {
    auto face = std::make_unique<BundledFace>();
    face->file = file;
    face->bytes = bytes;
    // FreeType does not copy the bytes, which is why the face holds them too. Bitmap-only fonts
    // and a zero em are refused, as outlines could not be scaled. On each early return the
    // destructor frees what has been made so far.
    if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), index,
                           &face->ft) ||
        !FT_IS_SCALABLE(face->ft) || face->ft->units_per_EM == 0)
        return nullptr;
    readNames(*face);
    readStyle(*face);
    face->glyphCount = static_cast<unsigned>(face->ft->num_glyphs);
    face->unitsPerEm = face->ft->units_per_EM;
    face->ascender = face->ft->ascender;
    // FreeType counts the descender upwards, so one of -200 is kept as 200.
    face->descender = -face->ft->descender;
    face->hb = hb_face_create(blob, static_cast<unsigned>(index));
    face->coverage = hb_font_create(face->hb);
    // No hinting: outlines and advances as designed, at any size and scale.
    face->cairo = cairo_ft_font_face_create_for_ft_face(face->ft, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(face->cairo) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return face;
}

} // namespace

std::string fontNameKey(std::string name) {
    // The cast to unsigned char is required: tolower is undefined for the negative values a plain
    // char can hold in UTF-8 text.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// "Open Sans" becomes "opensans" here, where fontNameKey would keep the blank.
std::string familyNameKey(const std::string& name) {
    std::string key = fontNameKey(name);
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    return key;
}

// Handles are null when loading stopped early. Cairo's face uses the FreeType face and so goes
// before it; the bytes are a member and go last, after this body.
BundledFace::~BundledFace() {
    if (cairo)
        cairo_font_face_destroy(cairo);
    if (coverage)
        hb_font_destroy(coverage);
    if (hb)
        hb_face_destroy(hb);
    if (ft)
        FT_Done_Face(ft);
}

// Glyph 0 is the font's missing-glyph shape, so a mapping to it counts as not having the
// character.
bool BundledFace::has(hb_codepoint_t character) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(coverage, character, &glyph) && glyph != 0;
}

std::vector<std::unique_ptr<BundledFace>>
loadBundledFaces(FT_Library library, const std::string& file,
                 std::shared_ptr<const std::vector<unsigned char>> bytes) {
    std::vector<std::unique_ptr<BundledFace>> faces;
    if (!bytes || bytes->empty())
        return faces;
    FT_Face probe = nullptr;
    // Index -1 opens no particular face and only tells how many the file has.
    if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), -1, &probe))
        return faces;
    const FT_Long count = probe->num_faces;
    FT_Done_Face(probe);
    // The bytes outlive every face made of them: each face holds them.
    hb_blob_t* blob = hb_blob_create(
        reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
        HB_MEMORY_MODE_READONLY, new std::shared_ptr<const std::vector<unsigned char>>(bytes),
        [](void* held) {
            delete static_cast<std::shared_ptr<const std::vector<unsigned char>>*>(held);
        });
    for (FT_Long i = 0; i < count; ++i)
        if (auto face = loadFace(library, file, bytes, i, blob))
            faces.push_back(std::move(face));
    // Drops this function's own reference. HarfBuzz faces keep theirs, and the shared pointer
    // inside the blob is deleted with the last of them.
    hb_blob_destroy(blob);
    return faces;
}

} // namespace zel::platform
