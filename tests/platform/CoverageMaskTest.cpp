// Shapes filled through their kept coverage must look exactly as cairo fills them itself. The
// reference is drawn under a clip to a path covering the whole bitmap, which changes no pixel
// but keeps every shape on cairo's own path.
#include "CoverageMask.h"
#include "KeptStore.h"
#include "Pixels.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using namespace zel::platform;

namespace {

constexpr int kSize = 100;

// The path of an ellipse, or of a stroke's outline around an open figure.
void addEllipse(Context* ctx, Rect r) {
    Path* p = createMutablePath();
    addEllipseInRect(p, nullptr, r);
    addPath(ctx, p);
    release(p);
}

void addStroke(Context* ctx, double width, LineCap cap, const std::function<void(Path*)>& figure) {
    Path* p = createMutablePath();
    figure(p);
    saveGState(ctx);
    setLineWidth(ctx, width);
    setLineCap(ctx, cap);
    setLineJoin(ctx, cap == LineCap::round ? LineJoin::round : LineJoin::miter);
    beginPath(ctx);
    addPath(ctx, p);
    replacePathWithStrokedPath(ctx);
    Path* outline = copyPath(ctx);
    restoreGState(ctx);
    beginPath(ctx);
    addPath(ctx, outline);
    release(outline);
    release(p);
}

void fillWithLinear(Context* ctx, std::initializer_list<double> components, Point start,
                    Point end) {
    Gradient* g = gradient(components);
    fillPathWithLinearGradient(ctx, g, start, end,
                               kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    release(g);
}

void zigzag(Path* p) {
    moveTo(p, nullptr, 12, 80);
    addLineTo(p, nullptr, 40, 20.3);
    addLineTo(p, nullptr, 61.7, 75);
    addLineTo(p, nullptr, 88, 30);
}

void arc(Path* p) {
    addArc(p, nullptr, 50, 55, 33.3, 3.5, 5.9, false);
}

struct Shape {
    const char* name;
    std::function<void(Context*)> draw;
};

const Shape kShapes[] = {
    {"opaque ellipse",
     [](Context* c) {
         setFillRgba(c, 0.9, 0.6, 0.2, 1);
         addEllipse(c, {{13.3, 17.6}, {70.2, 55.1}});
         fillPath(c);
     }},
    {"translucent ellipse",
     [](Context* c) {
         setFillRgba(c, 0.2, 0.7, 0.9, 0.45);
         addEllipse(c, {{14.1, 16.9}, {69.5, 56.3}});
         fillPath(c);
     }},
    {"opaque round-capped zigzag",
     [](Context* c) {
         setFillRgba(c, 0.95, 0.95, 0.9, 1);
         addStroke(c, 3.3, LineCap::round, zigzag);
         fillPath(c);
     }},
    {"translucent arc",
     [](Context* c) {
         setFillRgba(c, 0.9, 0.1, 0.6, 0.6);
         addStroke(c, 4.7, LineCap::butt, arc);
         fillPath(c);
     }},
    {"round-capped line along an axis",
     [](Context* c) {
         setFillRgba(c, 0.1, 0.9, 0.9, 1);
         addStroke(c, 2.6, LineCap::round, [](Path* p) {
             moveTo(p, nullptr, 20, 40.4);
             addLineTo(p, nullptr, 80, 40.4);
         });
         fillPath(c);
     }},
    {"two crossing outlines",
     [](Context* c) {
         setFillRgba(c, 0.95, 0.85, 0.3, 1);
         addStroke(c, 3.1, LineCap::round, zigzag);
         Path* first = copyPath(c);
         addStroke(c, 4.7, LineCap::butt, arc);
         addPath(c, first);
         release(first);
         fillPath(c);
     }},
    {"an ellipse and an outline together",
     [](Context* c) {
         setFillRgba(c, 0.3, 0.85, 0.95, 1);
         addStroke(c, 3.1, LineCap::round, zigzag);
         addEllipse(c, {{30.3, 40.6}, {30.2, 25.1}});
         fillPath(c);
     }},
    {"opaque linear gradient in an ellipse",
     [](Context* c) {
         addEllipse(c, {{12.7, 18.2}, {71.4, 54.3}});
         fillWithLinear(c, {0.15, 0.16, 0.17, 1, 0.9, 0.8, 0.1, 1}, {10, 10}, {85, 70});
     }},
    {"translucent linear gradient in an ellipse",
     [](Context* c) {
         addEllipse(c, {{11.9, 15.8}, {72.2, 58.1}});
         fillWithLinear(c, {1, 0, 0, 0.3, 0, 0, 1, 0.9}, {10, 10}, {85, 70});
     }},
    {"linear gradient along a stroke",
     [](Context* c) {
         addStroke(c, 2.2, LineCap::butt, [](Path* p) {
             addEllipseInRect(p, nullptr, {{15.5, 12.25}, {66.6, 66.6}});
         });
         fillWithLinear(c, {0.1, 0.8, 0.9, 1, 0.05, 0.2, 0.3, 1}, {15, 12}, {82, 79});
     }},
    {"radial gradient from a point in an ellipse",
     [](Context* c) {
         Gradient* g = gradient({0, 0, 0, 0.67, 0, 0, 0, 0});
         addEllipse(c, {{13.9, 19.6}, {69.2, 51.1}});
         saveGState(c);
         translateCTM(c, 48.4, 45.15);
         scaleCTM(c, 35.1, 27.55);
         fillPathWithRadialGradient(c, g, {0.2, 0.3}, 0, {0, 0}, 1, kGradientDrawsAfterEnd);
         restoreGState(c);
         release(g);
     }},
};

// A textured background, so that blending shows, under a transform with fractional steps, as
// a panel drawn at 0.75 has; `narrow` clips it, `onCairosPath` keeps every shape off the masks.
Context* paint(const Shape& shape, std::optional<Rect> narrow, bool onCairosPath) {
    Context* ctx = topDownBitmap(kSize, kSize);
    Gradient* ground = gradient({0.05, 0.3, 0.1, 1, 0.6, 0.2, 0.5, 1});
    drawLinearGradient(ctx, ground, {0, 0}, {100, 37},
                       kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    release(ground);
    if (onCairosPath) {
        Path* all = createPathWithRect({{0, 0}, {kSize, kSize}}, nullptr);
        addPath(ctx, all);
        clip(ctx);
        release(all);
    }
    if (narrow)
        clipToRect(ctx, *narrow);
    translateCTM(ctx, 1.3, 0.45);
    scaleCTM(ctx, 0.95, 0.97);
    shape.draw(ctx);
    return ctx;
}

struct Difference {
    int pixels = 0, largest = 0;
};

Difference compare(Context* a, Context* b) {
    Difference d;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba p = pixelAt(a, x, y), q = pixelAt(b, x, y);
            const int most = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g),
                                       std::abs(p.b - q.b), std::abs(p.a - q.a)});
            d.pixels += most > 0;
            d.largest = std::max(d.largest, most);
        }
    }
    return d;
}

TEST(CoverageMaskTest, ShapesThroughKeptCoverageLookAsCairoFillsThem) {
    for (const Shape& shape : kShapes) {
        const std::size_t before = keptCoverageMasks();
        Context* first = paint(shape, std::nullopt, false);
        const std::size_t made = keptCoverageMasks();
        Context* again = paint(shape, std::nullopt, false); // from the kept mask
        Context* reference = paint(shape, std::nullopt, true);
        EXPECT_GT(made, before) << shape.name << ": no coverage was kept";
        EXPECT_EQ(keptCoverageMasks(), made) << shape.name << ": drawn again, made again";
        const Difference fresh = compare(first, reference), kept = compare(again, reference);
        EXPECT_EQ(fresh.pixels, 0) << shape.name << ": by up to " << fresh.largest;
        EXPECT_EQ(kept.pixels, 0) << shape.name << ": by up to " << kept.largest;
        // The shape shows: a comparison with cairo's own drawing means something.
        Context* ground = paint(Shape{"nothing",
                                      [](Context*) {
                                      }},
                                std::nullopt, false);
        EXPECT_GT(compare(first, ground).pixels, 100) << shape.name;
        for (Context* c : {first, again, reference, ground})
            release(c);
    }
}

// A clip that cuts through a shape, with edges between pixels, and one that misses it.
TEST(CoverageMaskTest, ClipsCutKeptShapesAsTheyCutCairos) {
    for (const Rect clip : {Rect{{30.5, 22.25}, {41.3, 37.6}}, Rect{{0, 90}, {100, 10}}}) {
        for (const Shape& shape : kShapes) {
            Context* fast = paint(shape, clip, false);
            Context* reference = paint(shape, clip, true);
            const Difference d = compare(fast, reference);
            EXPECT_EQ(d.pixels, 0)
                << shape.name << " clipped to " << clip.origin.y << ": by up to " << d.largest;
            release(fast);
            release(reference);
        }
    }
}

// Shapes a fraction of a pixel apart are kept apart: each looks as cairo draws it.
TEST(CoverageMaskTest, ShapesAFractionOfAPixelApartAreKeptApart) {
    Context* previous = nullptr;
    for (const double dx : {0.0, 1.0 / 64, 0.25}) {
        const Shape moved{"moved ellipse", [dx](Context* c) {
                              setFillRgba(c, 0.9, 0.6, 0.2, 1);
                              addEllipse(c, {{13.3 + dx, 17.6}, {70.2, 55.1}});
                              fillPath(c);
                          }};
        Context* fast = paint(moved, std::nullopt, false);
        Context* reference = paint(moved, std::nullopt, true);
        EXPECT_EQ(compare(fast, reference).pixels, 0) << dx;
        if (previous) {
            EXPECT_GT(compare(fast, previous).pixels, 0) << dx;
        }
        release(previous);
        release(reference);
        previous = fast;
    }
    release(previous);
}

// However many different shapes are drawn, and however often earlier ones are drawn again in
// between, what is kept stays within the budget; each mask is counted at its pixels.
TEST(CoverageMaskTest, KeptCoverageStaysBounded) {
    KeptStore& store = KeptStore::instance();
    store.clear();
    Context* ctx = topDownBitmap(kSize, kSize);
    setFillRgba(ctx, 1, 1, 1, 1);
    const auto ellipse = [&](int i) {
        addEllipse(ctx, {{1 + i / 4096.0, 1}, {97, 97}}); // about 10 kB of coverage each
        fillPath(ctx);
    };
    ellipse(-1);
    const std::size_t one = store.bytes();
    EXPECT_GE(one, std::size_t(98) * 98);         // its pixels, at least
    EXPECT_LE(one, std::size_t(100) * 98 + 2048); // and a key
    std::size_t most = 0;
    for (int i = 0; i < 3000; ++i) {
        ellipse(i);
        ellipse(i - 40); // drawn again from what is kept
        most = std::max(most, store.bytes());
    }
    EXPECT_GT(most, KeptStore::kBudget - 2 * one); // enough shapes to fill the budget
    EXPECT_LE(most, KeptStore::kBudget);
    const std::size_t masks = keptCoverageMasks();
    ellipse(2999 - 40);
    EXPECT_EQ(keptCoverageMasks(), masks); // the one drawn again lately is kept still
    release(ctx);
    store.clear();
}

} // namespace

namespace {

// The platform keeps the gradient pixels it renders by everything that decides them: a
// gradient with other colours, or the same one through a shape elsewhere, never gets pixels
// kept for another.
TEST(KeptPixelsTest, KeptGradientPixelsFollowTheGradient) {
    const auto draw = [](double middleBlue, double dx) {
        Context* ctx = topDownBitmap(kSize, kSize);
        addEllipse(ctx, {{10.3 + dx, 12.6}, {41.2, 47.1}});
        fillWithLinear(ctx, {0.9, 0.2, 0.1, 1, 0.2, 0.6, middleBlue, 1, 0.1, 0.3, 0.8, 1}, {10, 10},
                       {95, 60});
        return ctx;
    };
    Context* base = draw(0.5, 0);
    Context* again = draw(0.5, 0);
    Context* other = draw(0.55, 0);
    Context* moved = draw(0.5, 40);
    EXPECT_EQ(compare(again, base).pixels, 0);
    EXPECT_GT(compare(other, base).pixels, 100);
    // Inside the moved ellipse every pixel is covered by the gradient.
    int uncovered = 0;
    for (int y = 25; y < 50; ++y)
        for (int x = 55; x < 85; ++x)
            uncovered += pixelAt(moved, x, y).a != 255;
    EXPECT_EQ(uncovered, 0);
    for (Context* c : {base, again, other, moved})
        release(c);
}

} // namespace
