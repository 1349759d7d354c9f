// A process that opens view services, paints a panel in them at every scale a host offers and
// closes them again, many times: what the platform keeps to make the next paint cheap is let go
// with the last view service, and the process's resident memory comes back to where it stood
// before the first one. Its own executable, so that "before" is a fresh process.
#include "KeptStore.h"
#include "Pixels.h"
#include "RecordingDelegate.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Font.h"
#include "zel/platform/Gradient.h"
#include "zel/platform/HeadlessViewService.h"
#include "zel/platform/Image.h"
#include "zel/platform/Path.h"
#include "zel/platform/TextLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace zel::platform;

namespace {

constexpr double kWidth = 500, kHeight = 300; // the panel, in view units
constexpr double kScales[] = {0.5, 1, 1.5, 2, 3, 4};
constexpr int kFrames = 8;
constexpr int kRounds = 6;
// How far the process may stay above where it started once every view service is closed: the
// text service (the font configuration, the font map) is made once for the process and stays,
// about 2.2 MB. And how far a later round may stay above the first.
constexpr double kMarginMB = 3;
constexpr double kRoundMarginMB = 0.5;

// The process's own resident memory, in MB: its anonymous pages. Pages of the libraries' code
// and data files, read in once as they are first used, are not memory anyone keeps.
double residentMB() {
    double kB = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "RssAnon: %lf", &kB) == 1)
                break;
        std::fclose(f);
    }
    return kB / 1024.0;
}

void strokeArc(Context* ctx, Point centre, double radius, double from, double to, double width) {
    Path* p = createMutablePath();
    addArc(p, nullptr, centre.x, centre.y, radius, from, to, false);
    saveGState(ctx);
    setLineWidth(ctx, width);
    setLineCap(ctx, LineCap::round);
    beginPath(ctx);
    addPath(ctx, p);
    replacePathWithStrokedPath(ctx);
    fillPath(ctx);
    restoreGState(ctx);
    release(p);
}

void text(Context* ctx, const char16_t* name, double size, const std::u16string& s, Point at) {
    Font* font = createFontWithName(name, std::char_traits<char16_t>::length(name), size);
    TextAttributes attributes;
    attributes.font = font;
    TextLine* line = createTextLine(s.data(), s.size(), attributes);
    setTextPosition(ctx, at.x, at.y);
    drawLine(ctx, line);
    release(line);
    release(font);
}

// A panel as an editor paints one: a scratch bitmap at the device scale, a background
// gradient, knobs with a lit gradient face and arcs, a needle that moves every frame, labels;
// then the bitmap into the view.
void paintPanel(Context* view, double scale, int frame) {
    const int w = static_cast<int>(std::lround(kWidth * scale));
    const int h = static_cast<int>(std::lround(kHeight * scale));
    Context* ctx = createScratchBitmapContext(w, h, BitmapLayout::alphaFirstLittleEndian);
    translateCTM(ctx, 0, h);
    scaleCTM(ctx, scale, -scale);
    Gradient* ground = gradient({0.12, 0.13, 0.15, 1, 0.22, 0.23, 0.26, 1});
    drawLinearGradient(ctx, ground, {0, 0}, {0, kHeight},
                       kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    release(ground);
    Gradient* face = gradient({0.9, 0.9, 0.92, 1, 0.3, 0.3, 0.35, 1});
    for (int k = 0; k < 8; ++k) {
        const Point c{40.0 + 58 * k, 200};
        Path* p = createPathWithEllipseInRect({{c.x - 20, c.y - 20}, {40, 40}}, nullptr);
        addPath(ctx, p);
        release(p);
        fillPathWithRadialGradient(ctx, face, {c.x - 6, c.y - 8}, 0, c, 24, kGradientDrawsAfterEnd);
        setFillRgba(ctx, 0.9, 0.5, 0.1, 1);
        strokeArc(ctx, c, 25, 2.4, 2.4 + 0.5 * k + 0.1 * frame, 3);
        setFillRgba(ctx, 1, 1, 1, 0.8);
        text(ctx, k % 2 ? u"Segoe UI" : u"Segoe UI Light", 11,
             u"Knob " + std::u16string(1, u'A' + k), {c.x - 18, c.y + 34});
    }
    release(face);
    setFillRgba(ctx, 0.95, 0.2, 0.1, 1);
    strokeArc(ctx, {250, 60}, 80, 0.6 + 0.05 * frame, 0.62 + 0.05 * frame, 2); // the needle
    text(ctx, u"Segoe UI", 18 + frame % 3, u"-12.5 dB", {220, 120});
    drawBitmap(view, Rect{{0, 0}, {kWidth, kHeight}}, ctx);
    release(ctx);
}

// One view service with a panel at `scale`, painted `kFrames` times, then closed; the resident
// memory while it was open.
double openPaintClose(double scale) {
    std::unique_ptr<HeadlessViewService> service = HeadlessViewService::create();
    View* host = service->createHostView(Size{kWidth, kHeight});
    RecordingDelegate panel("panel");
    int frame = 0;
    panel.onDraw = [&](Context* ctx) {
        paintPanel(ctx, scale, frame);
    };
    View* view = service->createView(Rect{{0, 0}, {kWidth, kHeight}}, &panel);
    service->addSubview(host, view);
    for (frame = 0; frame < kFrames; ++frame) {
        service->setNeedsDisplay(view);
        release(service->display(host));
    }
    const double open = residentMB();
    EXPECT_GT(KeptStore::instance().bytes(), 0u) << scale;
    service->release(view);
    service->release(host);
    return open;
}

TEST(ViewServiceCyclesTest, MemoryComesBackWhenTheLastViewServiceCloses) {
    setBundledFontFolder(ZTV_TEST_FONTS_DIR);
    const double before = residentMB();
    double first = 0;
    for (int round = 0; round < kRounds; ++round) {
        double most = 0;
        for (double scale : kScales) {
            most = std::max(most, openPaintClose(scale));
            EXPECT_EQ(KeptStore::instance().bytes(), 0u) << "round " << round + 1 << ", " << scale;
        }
        const double closed = residentMB();
        if (round == 0)
            first = closed;
        std::printf("round %d: resident %.1f MB at the most while open, %.1f MB with every view "
                    "service closed (%.1f MB before the first)\n",
                    round + 1, most, closed, before);
        EXPECT_LE(closed, before + kMarginMB) << "round " << round + 1;
        EXPECT_LE(closed, first + kRoundMarginMB) << "round " << round + 1;
    }
}

} // namespace
