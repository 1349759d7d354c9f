// Renders every element of the design kit onto one PNG sheet, for checking by eye.
#include "GallerySheet.h"

#include "zel/gdiplus/Gdiplus.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"
#include "zel/platform/PngWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ztv_gallery OUT.png [--scale S]   (S from 0.25 to 8, default 1)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    double scale = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            // The end test turns away trailing text, so "2x" is refused, and the negated range
            // test turns away NaN, which fails both comparisons. An empty argument reads as 0 and
            // falls out of range.
            if (*end != '\0' || !(scale >= 0.25 && scale <= 8))
                return usage();
        } else if (out.empty() && !arg.empty() && arg[0] != '-') {
            out = arg;
        } else {
            return usage();
        }
    }
    if (out.empty())
        return usage();

    // The faces of this build tree, wherever the tool runs from.
    zel::platform::setBundledFontFolder(ZTV_GALLERY_FONTS_DIR);

    using namespace zel::platform;
    // Rounded up so that a fractional size keeps its last partial row and column: at scale 0.33
    // the width of 435.6 becomes 436.
    const int width = static_cast<int>(std::ceil(ztv::gallery::kSheetWidth * scale));
    const int height = static_cast<int>(std::ceil(ztv::gallery::kSheetHeight * scale));
    Context* sheet =
        createBitmapContext(nullptr, width, height, 0, BitmapLayout::alphaFirstLittleEndian);
    if (!sheet) {
        std::fprintf(stderr, "ztv_gallery: cannot make a %d by %d bitmap\n", width, height);
        return 1;
    }
    // The design kit draws y-down, origin at the top left.
    translateCTM(sheet, 0, height);
    // Together with the shift before it, this sends a drawing y to height - y, so y = 0 lands on
    // the top edge. The order matters: the shift is in unflipped units.
    scaleCTM(sheet, 1, -1);
    {
        // The inner scope ends g before the bitmap it draws on is written and released.
        Gdiplus::Graphics g(sheet);
        g.Clear(Gdiplus::Color(255, 8, 9, 10));
        g.ScaleTransform(static_cast<float>(scale), static_cast<float>(scale));
        ztv::gallery::drawSheet(g);
    }
    // The bitmap is released on both outcomes, before the result is looked at.
    const bool written = writePng(sheet, out);
    release(sheet);
    if (!written) {
        std::fprintf(stderr, "ztv_gallery: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d by %d pixels\n", out.c_str(), width, height);
    return 0;
}
