#include "TextService.h"

#include "zel/platform/Font.h"

#include <dlfcn.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <memory>

namespace zel::platform {

namespace {

std::string& requestedFolder() {
    static std::string folder;
    return folder;
}

// Resources/fonts beside the folder of the library this code was linked into.
std::string folderBesideLibrary() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&folderBesideLibrary), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    return dir + "/../Resources/fonts";
}

struct TextServiceOwner {
    TextService service;
    ~TextServiceOwner() {
        if (service.context)
            g_object_unref(service.context);
        if (service.fontMap)
            g_object_unref(service.fontMap);
        if (service.config)
            FcConfigDestroy(service.config);
    }
};

void build(TextService& s) {
    s.fontFolder = requestedFolder().empty() ? folderBesideLibrary() : requestedFolder();
    s.config = FcInitLoadConfigAndFonts(); // the system's configuration and fonts
    if (!s.config)
        s.config = FcConfigCreate();
    if (!s.fontFolder.empty()) {
        FcConfigAppFontAddDir(s.config, reinterpret_cast<const FcChar8*>(s.fontFolder.c_str()));
        if (FcFontSet* set = FcConfigGetFonts(s.config, FcSetApplication)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                    s.bundledFiles.emplace_back(reinterpret_cast<const char*>(file));
            }
        }
    }

    s.fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s.fontMap), s.config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(s.fontMap), 72); // 1 pt = 1 unit
    s.context = pango_font_map_create_context(s.fontMap);
    pango_cairo_context_set_resolution(s.context, 72);
    // Unhinted outlines and metrics: widths do not depend on the size of the target.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(s.context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(s.context, FALSE);
}

} // namespace

TextService& textService() {
    static TextServiceOwner owner;
    if (!owner.service.context)
        build(owner.service);
    return owner.service;
}

void setBundledFontFolder(const std::string& folder) {
    requestedFolder() = folder;
}

std::string bundledFontFolder() {
    return textService().fontFolder;
}

std::vector<std::string> bundledFontFiles() {
    return textService().bundledFiles;
}

} // namespace zel::platform
