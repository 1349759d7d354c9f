#include "ShapedLine.h"

#include "FontRecord.h"
#include "KeptStore.h"
#include "TextService.h"

#include <algorithm>
#include <mutex>

namespace zel::platform {

namespace {

// The bytes a line holds: its records, its runs' glyphs and positions, its text and fonts.
std::size_t bytesOf(const ShapedLine& line, const std::string& key) {
    std::size_t bytes = sizeof(ShapedLine) + 2 * key.size();
    for (const GlyphRun& run : line.runs)
        bytes += sizeof(GlyphRun) + sizeof(Font) + run.font->key.size() +
                 run.glyphs.capacity() * sizeof(std::uint32_t) +
                 run.positions.capacity() * sizeof(Point) +
                 run.drawn.capacity() * sizeof(cairo_glyph_t);
    return bytes;
}

// A box growing around what it is given, in 1/1024 pt.
struct Extent {
    long long left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;

    void include(long long x0, long long y0, long long x1, long long y1) {
        if (x0 == x1 || y0 == y1)
            return;
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 > y1)
            std::swap(y0, y1);
        left = empty ? x0 : std::min(left, x0);
        top = empty ? y0 : std::min(top, y0);
        right = empty ? x1 : std::max(right, x1);
        bottom = empty ? y1 : std::max(bottom, y1);
        empty = false;
    }
    Rect rect() const {
        if (empty)
            return Rect{};
        return Rect{{left / kUnitsPerPoint, top / kUnitsPerPoint},
                    {(right - left) / kUnitsPerPoint, (bottom - top) / kUnitsPerPoint}};
    }
};

// A stretch of the text drawn with one face in one script; offsets in bytes.
struct Item {
    std::size_t start = 0;
    std::size_t end = 0;
    const BundledFace* face = nullptr;
    hb_script_t script = HB_SCRIPT_COMMON;
};

// The character at `at` and the offset after it; a malformed byte reads as U+FFFD.
char32_t next(const std::string& s, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(s[at++]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80)
            return 0xFFFD;
        c = c << 6 | (static_cast<unsigned char>(s[at++]) & 0x3F);
    }
    return c;
}

// Marks and format characters (joiners, variation selectors) go with the character before them.
bool attaches(hb_unicode_general_category_t category) {
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

bool isResolved(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN;
}

// Splits the text where the face or the script changes. Characters of no script in particular
// (digits, punctuation, spaces) take the script around them; a text of only those stays common.
std::vector<Item> itemize(const TextService& s, const BundledFace& face, const std::string& utf8) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    struct Character {
        std::size_t start;
        const BundledFace* face;
        hb_script_t script;
    };
    std::vector<Character> characters;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const char32_t c = next(utf8, at);
        const BundledFace* chosen =
            !characters.empty() && attaches(hb_unicode_general_category(unicode, c))
                ? characters.back().face
                : s.covering(face, c);
        hb_script_t script = hb_unicode_script(unicode, c);
        if (!isResolved(script))
            script = characters.empty() ? HB_SCRIPT_COMMON : characters.back().script;
        characters.push_back({start, chosen, script});
    }
    // The leading characters of no script take the first script that follows.
    const auto firstResolved =
        std::find_if(characters.begin(), characters.end(),
                     [](const Character& c) { return isResolved(c.script); });
    if (firstResolved != characters.end())
        for (auto it = characters.begin(); it != firstResolved; ++it)
            it->script = firstResolved->script;

    std::vector<Item> items;
    for (const Character& c : characters) {
        if (!items.empty() && items.back().face == c.face && items.back().script == c.script)
            continue;
        if (!items.empty())
            items.back().end = c.start;
        items.push_back({c.start, utf8.size(), c.face, c.script});
    }
    return items;
}

Font* runFontFor(const Font& font, const BundledFace& face) {
    if (&face != font.face)
        return createFontForFace(face, font.size);
    return new Font(font);
}

std::shared_ptr<const ShapedLine> shape(const Font& font, const std::string& utf8) {
    auto line = std::make_shared<ShapedLine>();
    if (utf8.empty())
        return line; // an empty line measures 0 and has no runs

    const TextService& s = textService();
    hb_buffer_t* buffer = hb_buffer_create();
    long long pen = 0; // 1/1024 pt
    long ascent = 0, descent = 0;
    Extent ink; // y down
    for (const Item& item : itemize(s, *font.face, utf8)) {
        GlyphRun run;
        run.font = runFontFor(font, *item.face);
        if (!run.font)
            continue;
        const SizedFace& sized = *run.font->sized;
        ascent = std::max(ascent, sized.ascent);
        descent = std::max(descent, sized.height - sized.ascent);

        hb_buffer_clear_contents(buffer);
        // The whole text goes in as context for the item's own characters.
        hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()),
                           static_cast<unsigned>(item.start),
                           static_cast<int>(item.end - item.start));
        const hb_direction_t direction = hb_script_get_horizontal_direction(item.script);
        hb_buffer_set_direction(buffer,
                                direction == HB_DIRECTION_RTL ? direction : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, item.script);
        hb_buffer_set_language(buffer, hb_language_get_default());
        hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(
                                        (item.start == 0 ? HB_BUFFER_FLAG_BOT : 0) |
                                        (item.end == utf8.size() ? HB_BUFFER_FLAG_EOT : 0) |
                                        HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES));
        hb_shape(sized.hb, buffer, nullptr, 0);

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(buffer, &count);
        run.glyphs.reserve(count);
        run.positions.reserve(count);
        run.drawn.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            const long long x = pen + at[i].x_offset, y = at[i].y_offset;
            run.glyphs.push_back(infos[i].codepoint);
            run.positions.push_back(Point{x / kUnitsPerPoint, y / kUnitsPerPoint});
            run.drawn.push_back(
                cairo_glyph_t{infos[i].codepoint, x / kUnitsPerPoint, -y / kUnitsPerPoint});
            hb_glyph_extents_t e{};
            if (hb_font_get_glyph_extents(sized.hb, infos[i].codepoint, &e)) {
                const long long left = x + e.x_bearing, top = -(y + e.y_bearing);
                ink.include(left, top, left + e.width, top - e.height);
            }
            pen += at[i].x_advance;
        }
        line->runs.push_back(std::move(run));
    }
    hb_buffer_destroy(buffer);

    line->bounds.width = pen / kUnitsPerPoint;
    line->bounds.ascent = ascent / kUnitsPerPoint;
    line->bounds.descent = descent / kUnitsPerPoint;
    line->ink = ink.rect();
    return line;
}

} // namespace

ShapedLine::~ShapedLine() {
    for (GlyphRun& run : runs)
        release(run.font);
}

std::shared_ptr<const ShapedLine> shapedLine(const Font* font, const std::string& utf8) {
    std::unique_ptr<Font, void (*)(Font*)> standIn(nullptr, [](Font* f) { release(f); });
    if (!font) {
        const TextService& s = textService();
        if (s.fallback)
            standIn.reset(createFontForFace(*s.fallback, 12));
        if (!standIn)
            return std::make_shared<ShapedLine>();
        font = standIn.get();
    }
    // Reused: a paint looks up a few dozen lines, nearly all of them kept. The font's key has
    // a fixed length, so the text follows it unambiguously.
    thread_local std::string key;
    key.assign(font->key);
    key += utf8;
    KeptStore& store = KeptStore::instance();
    if (auto kept = store.find<ShapedLine>(KeptStore::Kind::shapedLine, key))
        return kept;
    std::shared_ptr<const ShapedLine> line;
    {
        const std::lock_guard<std::mutex> lock(textLibrary());
        line = shape(*font, utf8);
    }
    return store.keep(KeptStore::Kind::shapedLine, key, line, bytesOf(*line, key));
}

} // namespace zel::platform
