#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trv::vst3 {
class Component;
}

namespace trv::vst3::test {

// A full paint of the editor of a fresh component, in one of a few fixed states, at a host
// content scale: straight (not premultiplied) R, G, B, A rows, top row first.
struct PanelPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct PanelState {
    const char* name;
    // Sets parameters and the meter reading on the component before the paint.
    void (*prepare)(Component& component);
};

// Defaults (needle at rest); LoFi on with the meter showing Out at +4 dB; Module On off with
// Slay at 0.33.
extern const PanelState kPanelStates[3];
// Host content scales 1 and 2: the panel drawn at 0.75 and at 1.5.
extern const float kPanelContentScales[2];

PanelPicture paintPanel(const PanelState& state, float contentScale);
// The picture's file name under the fixture folder, e.g. "defaults-0.75.png".
std::string panelFileName(const PanelState& state, float contentScale);

// PNG files as 8-bit straight RGBA; an empty picture when the file cannot be read.
PanelPicture readPanelPng(const std::string& path);
bool writePanelPng(const PanelPicture& picture, const std::string& path);

} // namespace trv::vst3::test
