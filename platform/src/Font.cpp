#include "CairoHandle.h"
#include "CairoPath.h"
#include "FontRecord.h"
#include "KeptStore.h"
#include "TextService.h"
#include "Utf.h"

#include <pango/pangocairo.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace zel::platform {

namespace {

// Family, weight and slant of the first font whose `key` property equals `name`.
bool findByProperty(FcConfig* config, const char* key, const std::string& name,
                    PangoFontDescription* desc) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, key, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* found = FcFontList(config, pattern, objects);
    bool ok = false;
    if (found && found->nfont > 0) {
        FcPattern* font = found->fonts[0];
        FcChar8* family = nullptr;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            pango_font_description_set_family(desc, reinterpret_cast<const char*>(family));
            pango_font_description_set_weight(desc,
                                              static_cast<PangoWeight>(FcWeightToOpenType(weight)));
            pango_font_description_set_style(desc, slant == FC_SLANT_ROMAN ? PANGO_STYLE_NORMAL
                                                   : slant == FC_SLANT_OBLIQUE
                                                       ? PANGO_STYLE_OBLIQUE
                                                       : PANGO_STYLE_ITALIC);
            ok = true;
        }
    }
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return ok;
}

double validSize(double size) {
    return std::isfinite(size) && size > 0 ? size : 12.0;
}

// What the font library holds for a loaded face at a size beyond its records (its scaled
// font, the glyphs it has cached): an estimate, as the library does not say.
constexpr std::size_t kFontBytes = 16 * 1024;

// Loading fonts and resolving names go through the text service's shared font map and
// configuration: one at a time.
std::mutex& fontLibrary() {
    static std::mutex mutex;
    return mutex;
}

void unrefFont(PangoFont* font) {
    g_object_unref(font);
}

// A reference to a loaded font, dropped with the last of its users once the store lets go.
using LoadedFont = CairoOwned<PangoFont, unrefFont>;

std::string describe(const PangoFontDescription* desc) {
    char* text = pango_font_description_to_string(desc);
    std::string described = text;
    g_free(text);
    return described;
}

// A loaded font for a description (family, weight, style and size), each loaded once while
// kept: the same few faces are asked for many times a second while an editor paints.
PangoFont* loadCached(PangoFontDescription* desc, const std::string& name) {
    KeptStore& store = KeptStore::instance();
    auto kept = store.find<LoadedFont>(KeptStore::Kind::font, name);
    if (!kept) {
        PangoFont* font = nullptr;
        {
            const std::lock_guard<std::mutex> lock(fontLibrary());
            TextService& s = textService();
            font = pango_font_map_load_font(s.fontMap, s.context, desc);
        }
        if (!font)
            return nullptr;
        kept =
            store.keep<LoadedFont>(KeptStore::Kind::font, name, std::make_shared<LoadedFont>(font),
                                   kFontBytes + 2 * name.size());
    }
    return PANGO_FONT(g_object_ref(kept->get()));
}

Font* load(PangoFontDescription* desc, double size) {
    pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
    std::string key = describe(desc);
    PangoFont* font = loadCached(desc, key);
    if (!font) {
        pango_font_description_free(desc);
        return nullptr;
    }
    Font* f = new Font();
    f->font = font;
    f->desc = desc;
    f->size = size;
    f->key = std::move(key);
    return f;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string loadedFamily(const Font* font) {
    PangoFontDescription* d = pango_font_describe(font->font);
    const char* family = pango_font_description_get_family(d);
    std::string result = family ? family : "";
    pango_font_description_free(d);
    return result;
}

} // namespace

Font* createFontFromPango(PangoFont* font, double size) {
    Font* f = new Font();
    f->font = PANGO_FONT(g_object_ref(font));
    f->desc = pango_font_describe_with_absolute_size(font);
    f->size = size;
    f->key = describe(f->desc);
    return f;
}

namespace {

// A description owned by what is kept.
using KeptDescription = CairoOwned<PangoFontDescription, pango_font_description_free>;

// A description's record and its family name.
constexpr std::size_t kDescriptionBytes = 64;

std::size_t bytesOf(const PangoFontDescription* desc) {
    const char* family = pango_font_description_get_family(desc);
    return kDescriptionBytes + (family ? std::strlen(family) : 0);
}

} // namespace

// What a name resolves to, whatever the size. Looking a name up lists every font of the
// configuration, so each name is looked up once while kept: painting asks for the same few
// names many times a second.
PangoFontDescription* describeName(const std::string& name) {
    KeptStore& store = KeptStore::instance();
    auto kept = store.find<KeptDescription>(KeptStore::Kind::fontName, name);
    if (!kept) {
        PangoFontDescription* desc = pango_font_description_new();
        {
            const std::lock_guard<std::mutex> lock(fontLibrary());
            TextService& s = textService();
            if (!findByProperty(s.config, FC_POSTSCRIPT_NAME, name, desc) &&
                !findByProperty(s.config, FC_FULLNAME, name, desc))
                pango_font_description_set_family(desc, name.c_str());
        }
        const std::size_t bytes = bytesOf(desc) + name.size();
        kept = store.keep<KeptDescription>(KeptStore::Kind::fontName, name,
                                           std::make_shared<KeptDescription>(desc), bytes);
    }
    return pango_font_description_copy(kept->get());
}

namespace {

// A font made for a name and size: a panel asks for the same few names and sizes on every
// paint, and resolving a name and describing the result as text would be done again for each.
struct NamedFont {
    PangoFont* font = nullptr;            // owned reference
    PangoFontDescription* desc = nullptr; // owned
    std::string key;
    ~NamedFont() {
        g_object_unref(font);
        pango_font_description_free(desc);
    }
};

Font* copyOf(const NamedFont& named, double size) {
    Font* f = new Font();
    f->font = PANGO_FONT(g_object_ref(named.font));
    f->desc = pango_font_description_copy(named.desc);
    f->size = size;
    f->key = named.key;
    return f;
}

} // namespace

Font* createFontWithName(const char16_t* name, std::size_t length, double size) {
    size = validSize(size);
    // The size's bytes, then the name: a key of fixed layout, whatever the name holds.
    std::string key(reinterpret_cast<const char*>(&size), sizeof size);
    key += utf8FromUtf16(name, name ? length : 0);
    KeptStore& store = KeptStore::instance();
    if (const auto named = store.find<NamedFont>(KeptStore::Kind::namedFont, key))
        return copyOf(*named, size);
    Font* made = load(describeName(key.substr(sizeof size)), size);
    if (!made)
        return nullptr;
    auto named = std::make_shared<NamedFont>();
    named->font = PANGO_FONT(g_object_ref(made->font));
    named->desc = pango_font_description_copy(made->desc);
    named->key = made->key;
    const std::size_t bytes =
        sizeof(NamedFont) + bytesOf(named->desc) + named->key.size() + key.size();
    // Another thread may have made the same meanwhile: the first one kept stays.
    store.keep<NamedFont>(KeptStore::Kind::namedFont, key, std::move(named), bytes);
    return made;
}

Font* createCopyWithBoldTrait(const Font* font, double size) {
    if (!font)
        return nullptr;
    PangoFontDescription* desc = pango_font_description_copy(font->desc);
    pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    Font* bold = load(desc, validSize(size));
    if (bold && lower(loadedFamily(bold)) != lower(loadedFamily(font))) {
        release(bold); // the family has no bold face; another family stood in
        return nullptr;
    }
    return bold;
}

void release(Font* font) {
    if (!font)
        return;
    g_object_unref(font->font);
    pango_font_description_free(font->desc);
    delete font;
}

std::u16string fontFamilyName(const Font* font) {
    return font ? utf16FromUtf8(loadedFamily(font).c_str()) : std::u16string();
}

double fontSize(const Font* font) {
    return font ? font->size : 0;
}

double fontAscent(const Font* font) {
    if (!font)
        return 0;
    PangoFontMetrics* m = pango_font_get_metrics(font->font, nullptr);
    const double v = static_cast<double>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    return v;
}

double fontDescent(const Font* font) {
    if (!font)
        return 0;
    PangoFontMetrics* m = pango_font_get_metrics(font->font, nullptr);
    const double v = static_cast<double>(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    return v;
}

Path* createPathForGlyph(const Font* font, std::uint32_t glyph, const Transform* transform) {
    if (!font || glyph == PANGO_GLYPH_EMPTY || (glyph & PANGO_GLYPH_UNKNOWN_FLAG))
        return nullptr;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font->font));
    if (!scaled)
        return nullptr;
    cairo_t* cr = measuringContext();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_scaled_font(cr, scaled);
    cairo_new_path(cr);
    cairo_glyph_t g{glyph, 0, 0};
    cairo_glyph_path(cr, &g, 1);
    cairo_path_t* outline = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_restore(cr);

    // Cairo's glyph space is y-down; the outline is handed out y-up.
    Transform toPath{1, 0, 0, -1, 0, 0};
    if (transform)
        toPath = concatenated(toPath, *transform);
    Path* path = createMutablePath();
    for (int i = 0; outline && i < outline->num_data; i += outline->data[i].header.length) {
        const cairo_path_data_t* d = &outline->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            moveTo(path, &toPath, d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_LINE_TO:
            addLineTo(path, &toPath, d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_CURVE_TO:
            addCurveTo(path, &toPath, d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y,
                       d[3].point.x, d[3].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            closeSubpath(path);
            break;
        }
    }
    cairo_path_destroy(outline);
    if (isEmpty(path)) {
        release(path);
        return nullptr;
    }
    return path;
}

} // namespace zel::platform
