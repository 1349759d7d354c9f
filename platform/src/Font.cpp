#include "CairoHandle.h"
#include "FontRecord.h"
#include "KeptStore.h"
#include "TextService.h"
#include "Utf.h"
#include "zel/platform/Path.h"

#include <algorithm>
#include <cmath>

namespace zel::platform {

namespace {

// Past this, positions in 1/1024 pt would overflow along a line.
constexpr double kLargestSize = 16384;

double validSize(double size) {
    return std::isfinite(size) && size > 0 ? std::min(size, kLargestSize) : 12.0;
}

// What the libraries hold for a face at a size beyond its records (Cairo's scaled font and the
// glyphs it caches, HarfBuzz's font): an estimate, as they do not say.
constexpr std::size_t kFontBytes = 16 * 1024;

// To 1/1024 pt, the nearest.
long units(double points) {
    return static_cast<long>(std::floor(points * kUnitsPerPoint + 0.5));
}

std::shared_ptr<const SizedFace> makeSizedFace(const BundledFace& face, double size) {
    auto sized = std::make_shared<SizedFace>();
    // The size as the layout holds it, in whole 1/1024 pt.
    const int scale = static_cast<int>(size * kUnitsPerPoint);
    const double points = scale / kUnitsPerPoint;
    sized->hb = hb_font_create(face.hb);
    hb_font_set_scale(sized->hb, scale, scale);

    cairo_matrix_t fontMatrix, identity;
    cairo_matrix_init_scale(&fontMatrix, points, points);
    cairo_matrix_init_identity(&identity);
    // Unhinted outlines and metrics: widths do not depend on the size of the target.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    sized->scaled = cairo_scaled_font_create(face.cairo, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(sized->scaled) != CAIRO_STATUS_SUCCESS)
        return nullptr;

    const double ascent = face.ascender / face.unitsPerEm * points;
    const double descent = face.descender / face.unitsPerEm * points;
    sized->ascent = units(ascent);
    sized->height = units(ascent + descent);
    return sized;
}

// Each face and size is made once while kept: the same few are asked for many times a second
// while an editor paints.
std::shared_ptr<const SizedFace> sizedFace(const BundledFace& face, double size,
                                           const std::string& key) {
    KeptStore& store = KeptStore::instance();
    if (auto kept = store.find<SizedFace>(KeptStore::Kind::font, key))
        return kept;
    auto made = makeSizedFace(face, size);
    if (!made)
        return nullptr;
    return store.keep(KeptStore::Kind::font, key, std::move(made), kFontBytes + key.size());
}

} // namespace

SizedFace::~SizedFace() {
    if (scaled)
        cairo_scaled_font_destroy(scaled);
    if (hb)
        hb_font_destroy(hb);
}

Font* createFontForFace(const BundledFace& face, double size) {
    size = validSize(size);
    // The size's bytes, then the face's address (faces stay for the process).
    std::string key(reinterpret_cast<const char*>(&size), sizeof size);
    const BundledFace* address = &face;
    key.append(reinterpret_cast<const char*>(&address), sizeof address);
    auto sized = sizedFace(face, size, key);
    if (!sized)
        return nullptr;
    Font* f = new Font();
    f->face = &face;
    f->size = size;
    f->sized = std::move(sized);
    f->key = std::move(key);
    return f;
}

Font* createFontWithName(const char16_t* name, std::size_t length, double size) {
    const TextService& s = textService();
    const BundledFace* face = s.byName(utf8FromUtf16(name, name ? length : 0));
    if (!face)
        face = s.fallback;
    return face ? createFontForFace(*face, size) : nullptr;
}

Font* createCopyWithBoldTrait(const Font* font, double size) {
    if (!font)
        return nullptr;
    const BundledFace* bold = textService().boldOf(*font->face);
    return bold ? createFontForFace(*bold, size) : nullptr;
}

void release(Font* font) {
    delete font;
}

std::u16string fontFamilyName(const Font* font) {
    return font ? utf16FromUtf8(font->face->family.c_str()) : std::u16string();
}

double fontSize(const Font* font) {
    return font ? font->size : 0;
}

double fontAscent(const Font* font) {
    return font ? font->sized->ascent / kUnitsPerPoint : 0;
}

double fontDescent(const Font* font) {
    return font ? (font->sized->height - font->sized->ascent) / kUnitsPerPoint : 0;
}

Path* createPathForGlyph(const Font* font, std::uint32_t glyph, const Transform* transform) {
    if (!font || glyph >= font->face->glyphCount)
        return nullptr;
    // A context of this thread's own, never painted, to read outlines with.
    thread_local const CairoHandle reader = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(surface);
        cairo_surface_destroy(surface);
        return CairoHandle(cr);
    }();
    cairo_t* cr = reader.get();
    cairo_save(cr); // the font is let go again at the restore
    cairo_set_scaled_font(cr, font->sized->scaled);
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
