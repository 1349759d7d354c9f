// Writes the pictures PanelPictureTest compares full paints with:
//   editor_panel_pictures tests/editor/fixtures
#include "PanelPicture.h"

#include <cstdio>

// Exits with 2 on a wrong argument count, with 1 at the first picture that fails, and with 0 once
// each state is written at each scale.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using namespace trv::vst3::test;
    for (const float scale : kPanelContentScales) {
        for (const PanelState& state : kPanelStates) {
            const std::string path = std::string(argv[1]) + "/" + panelFileName(state, scale);
            // This fails as well when the paint gave no image, as the width is then 0.
            if (!writePanelPng(paintPanel(state, scale), path)) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    return 0;
}
