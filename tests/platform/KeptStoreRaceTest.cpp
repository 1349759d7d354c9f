// What the platform keeps is shared by every thread that draws: two threads paint the same
// shapes and gradients (finding, making and keeping the same entries) while a third opens and
// closes view-service uses, which lets go of everything each time the last one ends. Run under
// ThreadSanitizer; each thread's pixels must still be as drawn alone.
#include "LettingGoRace.h"
#include "Pixels.h"
#include "zel/platform/Path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zel::platform;

namespace {

constexpr int kSize = 64;

void paint(Context* ctx, int i) {
    Gradient* g = gradient({0.1, 0.2, 0.3, 1, 0.9, 0.8, 0.7, 1});
    drawLinearGradient(ctx, g, {0, 0}, {kSize, kSize},
                       kGradientDrawsBeforeStart | kGradientDrawsAfterEnd);
    setFillRgba(ctx, 0.9, 0.4, 0.1, 1);
    Path* p = createPathWithEllipseInRect({{4.5 + i % 5, 6.25}, {40.3, 30.1}}, nullptr);
    addPath(ctx, p);
    release(p);
    fillPath(ctx);
    p = createPathWithEllipseInRect({{10.5, 20.25}, {30.3, 30.1}}, nullptr);
    addPath(ctx, p);
    release(p);
    fillPathWithRadialGradient(ctx, g, {20, 30}, 0, {25, 35}, 20, kGradientDrawsAfterEnd);
    release(g);
}

std::vector<unsigned char> pixels(Context* ctx) {
    const auto* data = static_cast<const unsigned char*>(bitmapData(ctx));
    return std::vector<unsigned char>(data, data + bitmapBytesPerRow(ctx) * kSize);
}

TEST(KeptStoreRaceTest, ThreadsDrawingAndLettingGoShareWhatIsKept) {
    std::vector<std::vector<unsigned char>> alone;
    for (int i = 0; i < 5; ++i) {
        Context* ctx = topDownBitmap(kSize, kSize);
        paint(ctx, i);
        alone.push_back(pixels(ctx));
        release(ctx);
    }
    EXPECT_EQ(roundsDifferingWhileLettingGo(200,
                                            [&](int, int i) {
                                                Context* ctx = topDownBitmap(kSize, kSize);
                                                paint(ctx, i);
                                                const bool same = pixels(ctx) == alone[i % 5];
                                                release(ctx);
                                                return same;
                                            }),
              0);
}

} // namespace
