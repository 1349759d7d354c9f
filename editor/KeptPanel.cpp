/*
 * Holds two scratch bitmaps between paints, the frame and a copy of one rectangle of it, and
 * compares two sets of shown values. A paint gets its bitmap from frame(); keepBackground() copies
 * a rectangle out of it, and restoreBackground() later copies it back over whatever was drawn
 * there since. Both copies need a live frame, so a size change drops everything together.
 */
#include "KeptPanel.h"

#include "zel/platform/Context.h"

#include <cstring>

namespace trv::editor {

namespace {

// By their bits: a value drawn the same is stored the same, NaN included.
bool same(double a, double b) {
    // With == a NaN would differ from itself and count as a change at every paint; in return, 0.0
    // and -0.0 count as different here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

bool sameStill(const PanelShown::Still& a, const PanelShown::Still& b) {
    // The float scale widens to double exactly, so comparing bits works for it too.
    if (a.width != b.width || a.height != b.height || !same(a.scale, b.scale) ||
        a.meterMode != b.meterMode || a.buttonMode != b.buttonMode || !same(a.body, b.body) ||
        a.loFi != b.loFi || a.detentsLocked != b.detentsLocked)
        return false;
    for (std::size_t i = 0; i < a.knobs.size(); ++i)
        if (!same(a.knobs[i], b.knobs[i]))
            return false;
    return true;
}

bool sameMeter(const PanelShown::Meter& a, const PanelShown::Meter& b) {
    // All 64 characters count, also those after the terminator, so the unused tail must be filled
    // alike for equal texts to match.
    return same(a.needle, b.needle) && a.readout == b.readout;
}

zel::platform::Context* KeptPanel::frame(int width, int height) {
    if (framePixels && zel::platform::bitmapWidth(framePixels) == width &&
        zel::platform::bitmapHeight(framePixels) == height)
        return framePixels;
    // Also empties `shown`, which tells the caller that the new frame holds nothing yet.
    release();
    // Every paint into a new frame covers it whole first, so it need not start zeroed.
    framePixels = zel::platform::createScratchBitmapContext(
        width, height, zel::platform::BitmapLayout::alphaFirstLittleEndian);
    return framePixels;
}

bool KeptPanel::keepBackground(PixelRect r) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (!framePixels || width <= 0 || height <= 0)
        return false;
    if (!background || zel::platform::bitmapWidth(background) != width ||
        zel::platform::bitmapHeight(background) != height) {
        zel::platform::release(background);
        background = zel::platform::createScratchBitmapContext(
            width, height, zel::platform::BitmapLayout::alphaFirstLittleEndian);
        if (!background)
            return false;
    }
    // restoreBackground() takes both position and size from this, so it must change together with
    // the bitmap.
    area = r;
    return zel::platform::copyBitmapPixels(background, 0, 0, framePixels, r.left, r.top, width,
                                           height);
}

bool KeptPanel::restoreBackground() {
    return framePixels && background &&
           zel::platform::copyBitmapPixels(framePixels, area.left, area.top, background, 0, 0,
                                           area.right - area.left, area.bottom - area.top);
}

void KeptPanel::release() {
    zel::platform::release(framePixels);
    zel::platform::release(background);
    // Nulled because the destructor releases again.
    framePixels = background = nullptr;
    area = {};
    shown.reset();
}

} // namespace trv::editor
