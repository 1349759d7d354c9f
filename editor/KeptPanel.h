#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zel::platform {
struct Context;
}

namespace trv::editor {

// Everything one paint shows, read once at its start.
struct PanelShown {
    // What changes only when the host or the user changes something.
    struct Still {
        int width = 0, height = 0;
        float scale = 0;
        std::int32_t meterMode = 0;  // the scale marks and the caption
        std::int32_t buttonMode = 0; // the lit mode button, read after the meter
        std::array<double, 4> knobs{};
        double body = 0;
        bool loFi = false;
        bool detentsLocked = false;
    };
    // What moves with the meter's reading.
    struct Meter {
        double needle = 0; // degrees
        std::array<wchar_t, 64> readout{};
    };
    Still still;
    Meter meter;
};

bool sameStill(const PanelShown::Still& a, const PanelShown::Still& b);
bool sameMeter(const PanelShown::Meter& a, const PanelShown::Meter& b);

// A rectangle of device pixels, top row 0.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The panel as last painted and what it shows, kept between paints so that a paint draws only
// what changed: with the needle at rest nothing (the kept frame is copied out again), with only
// the meter's reading changed the needle and readout over the meter's kept background, else the
// whole panel. A whole panel is about 5.7 M instructions at 0.75 and the needle with its readout
// about 0.2 M, at 25 paints a second. Costs two bitmaps: the frame and the meter's area of it.
class KeptPanel {
public:
    KeptPanel() = default;
    ~KeptPanel() { release(); }
    KeptPanel(const KeptPanel&) = delete;
    KeptPanel& operator=(const KeptPanel&) = delete;

    // The frame to paint in, width by height; a new one (showing nothing yet) when the size
    // changed. Null when no bitmap can be made.
    zel::platform::Context* frame(int width, int height);
    // Keeps the frame's pixels in `area` as the meter's background; false (nothing kept) when
    // there is no bitmap for it.
    bool keepBackground(PixelRect area);
    // Puts the kept background back into the frame; false when none is kept.
    bool restoreBackground();
    PixelRect backgroundArea() const { return area; }
    // Lets both bitmaps go; the next paint draws the whole panel.
    void release();

    // What the frame shows; none while it shows nothing whole.
    std::optional<PanelShown> shown;

private:
    zel::platform::Context* framePixels = nullptr;
    zel::platform::Context* background = nullptr;
    PixelRect area;
};

} // namespace trv::editor
