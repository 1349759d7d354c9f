#pragma once

#include "MeterMode.h"
#include "ParameterTable.h"
#include "zel/design/ColorRole.h"

#include <cstdint>

namespace trv::editor::layout {

// The panel in base units: 520 by 764, top-left origin.
constexpr double kBaseWidth = 520;
constexpr double kBaseHeight = 764;
constexpr double kInitialScale = 0.75;
constexpr int kInitialWidth = 390;  // 520 x 0.75
constexpr int kInitialHeight = 573; // 764 x 0.75, rounded

constexpr wchar_t kClassName[] = L"Zel_TorVex_Editor_010";
constexpr wchar_t kTitleLocked[] = L"Zel TorVex; manual detents locked";
constexpr wchar_t kTitleUnlocked[] = L"Zel TorVex; manual detents unlocked";
constexpr std::uint32_t kNoEdit = 0xFFFFFFFF;

// A knob: its parameter, caption, centre, hit square (140 large, 112 small) and accent.
struct Knob {
    std::uint32_t id;
    const wchar_t* caption;
    float centreX;
    float centreY;
    float hitSize;
    zel::design::win::ColorRole role;

    bool large() const { return hitSize > 120; }
    float radius() const { return large() ? 42.0f : 22.4f; }
};

constexpr Knob knobOf(trv::Parameter p, float centreX, float centreY, float hitSize,
                      zel::design::win::ColorRole role) {
    return {idOf(p), trv::rowOf(p).caption, centreX, centreY, hitSize, role};
}

constexpr Knob knobs[4] = {
    knobOf(trv::Parameter::slay, 100, 472, 140, zel::design::win::ColorRole::magenta),
    knobOf(trv::Parameter::gain, 420, 472, 140, zel::design::win::ColorRole::cyan),
    knobOf(trv::Parameter::inputGain, 239, 666, 112, zel::design::win::ColorRole::cyan),
    knobOf(trv::Parameter::mix, 398, 666, 112, zel::design::win::ColorRole::amber),
};

// Rectangles that are drawn and hit: x from `left` up to `right`, y from `top` up to `bottom`.
struct Area {
    float left, top, right, bottom;
    bool contains(float x, float y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    constexpr float width() const { return right - left; }
    constexpr float height() const { return bottom - top; }
};

constexpr Area knobArea(const Knob& k) {
    return {k.centreX - k.hitSize / 2, k.centreY - k.hitSize / 2, k.centreX + k.hitSize / 2,
            k.centreY + k.hitSize / 2};
}

constexpr std::uint32_t kBodyId = idOf(trv::Parameter::body);
constexpr std::uint32_t kLoFiId = idOf(trv::Parameter::loFi);
constexpr std::uint32_t kMeterModeId = idOf(trv::Parameter::meterMode);
// The Body slider: its hit area, and the track the thumb's centre runs along.
constexpr Area kBodyArea{177, 474, 343, 514};
constexpr float kTrackLeft = 185;
constexpr float kTrackLength = 150;
constexpr float kTrackTop = 491;
constexpr float kTrackThickness = 4;

// The lock's drawing starts at its area's top left corner.
constexpr Area kLockArea{466, 666, 497, 703};
constexpr Area kLoFiArea{60, 649, 140, 683};

// A meter mode button: its area, label, the mode it shows lit and the value a click sets.
struct ModeButton {
    Area area;
    const wchar_t* label;
    std::int32_t mode;
    double value;
};

constexpr ModeButton kModeButtons[3] = {
    {{112, 333, 192, 367}, L"IN", trv::kMeterModeIn, 0.0},
    {{220, 333, 300, 367}, L"GR", trv::kMeterModeGainReduction, 0.5},
    {{328, 333, 408, 367}, L"OUT", trv::kMeterModeOut, 1.0},
};

} // namespace trv::editor::layout
