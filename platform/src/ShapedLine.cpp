#include "ShapedLine.h"

#include "FontRecord.h"
#include "KeptStore.h"
#include "TextService.h"

#include <mutex>
#include <string_view>

namespace zel::platform {

namespace {

// What the text library holds for a layout of one line and for each run of it, beyond the
// glyphs: its records, the item and its analysis, the font's description.
constexpr std::size_t kLayoutBytes = 1024;
constexpr std::size_t kRunBytes = 512;

// The bytes a line holds: its records, its runs' glyphs and positions as kept here and as the
// text library keeps them (a glyph's record and its cluster), its text and fonts.
std::size_t bytesOf(const ShapedLine& line, const std::string& key) {
    std::size_t bytes = sizeof(ShapedLine) + kLayoutBytes + 2 * key.size();
    for (const GlyphRun& run : line.runs)
        bytes += sizeof(GlyphRun) + kRunBytes + sizeof(Font) + run.font->key.size() +
                 run.glyphs.capacity() * (sizeof(std::uint32_t) + sizeof(PangoGlyphInfo) + 4) +
                 run.positions.capacity() * sizeof(Point);
    return bytes;
}

std::shared_ptr<const ShapedLine> shape(const Font* font, const std::string& utf8) {
    TextService& s = textService();
    auto line = std::make_shared<ShapedLine>();
    line->layout = pango_layout_new(s.context);
    pango_layout_set_single_paragraph_mode(line->layout, TRUE);
    if (font)
        pango_layout_set_font_description(line->layout, font->desc);
    pango_layout_set_text(line->layout, utf8.data(), static_cast<int>(utf8.size()));
    if (utf8.empty())
        return line; // an empty line measures 0 and has no runs

    PangoLayoutLine* first = pango_layout_get_line_readonly(line->layout, 0);
    PangoRectangle ink{}, logical{};
    pango_layout_line_get_extents(first, &ink, &logical);
    line->bounds.width = static_cast<double>(logical.width) / PANGO_SCALE;
    line->bounds.ascent = static_cast<double>(-logical.y) / PANGO_SCALE;
    line->bounds.descent = static_cast<double>(logical.height + logical.y) / PANGO_SCALE;
    line->ink =
        Rect{{static_cast<double>(ink.x) / PANGO_SCALE, static_cast<double>(ink.y) / PANGO_SCALE},
             {static_cast<double>(ink.width) / PANGO_SCALE,
              static_cast<double>(ink.height) / PANGO_SCALE}};

    int x = 0;
    for (GSList* item = first->runs; item; item = item->next) {
        auto* glyphItem = static_cast<PangoGlyphItem*>(item->data);
        PangoGlyphString* glyphs = glyphItem->glyphs;
        GlyphRun run;
        run.font = createFontFromPango(glyphItem->item->analysis.font, font ? font->size : 0);
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = glyphs->glyphs[i];
            run.glyphs.push_back(g.glyph);
            run.positions.push_back(
                Point{static_cast<double>(x + g.geometry.x_offset) / PANGO_SCALE,
                      static_cast<double>(-g.geometry.y_offset) / PANGO_SCALE});
            x += g.geometry.width;
        }
        line->runs.push_back(std::move(run));
    }
    return line;
}

} // namespace

ShapedLine::~ShapedLine() {
    for (GlyphRun& run : runs)
        release(run.font);
    if (layout)
        g_object_unref(layout);
}

std::shared_ptr<const ShapedLine> shapedLine(const Font* font, const std::string& utf8) {
    // Reused: a paint looks up a few dozen lines, nearly all of them kept.
    thread_local std::string key;
    key.assign(font ? font->key : std::string_view());
    key += '\n'; // never part of a font description
    key += utf8;
    KeptStore& store = KeptStore::instance();
    if (auto kept = store.find<ShapedLine>(KeptStore::Kind::shapedLine, key))
        return kept;
    std::shared_ptr<const ShapedLine> line;
    {
        // One line at a time: the text service's context is shared.
        static std::mutex shaping;
        const std::lock_guard<std::mutex> lock(shaping);
        line = shape(font, utf8);
    }
    return store.keep(KeptStore::Kind::shapedLine, key, line, bytesOf(*line, key));
}

} // namespace zel::platform
