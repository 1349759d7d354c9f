// Full paints compared with pictures of the panel committed under fixtures/ (written by
// `editor_panel_pictures tests/editor/fixtures`): drawing may get faster, never different.
#include "PanelPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace trv::vst3::test {
namespace {

struct Difference {
    long pixels = 0; // pixels with any channel different
    int largest = 0; // largest channel difference
};

// Stops at the end of the shorter picture, so the sizes must be known to be equal for a full
// comparison. A pixel counts once however many of its channels differ: (10, 20, 30, 255) against
// (10, 22, 29, 255) adds 1 to pixels and brings largest to at least 2.
Difference compare(const PanelPicture& a, const PanelPicture& b) {
    Difference d;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 4; ++c)
            most = std::max(most, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        d.pixels += most > 0;
        d.largest = std::max(d.largest, most);
    }
    return d;
}

TEST(PanelPictureTest, FullPaintsMatchTheCommittedPictures) {
    for (const float scale : kPanelContentScales) {
        // Not checked here: the first state below reads the same file, and its ASSERT ends the
        // test if that fails.
        const PanelPicture defaults =
            readPanelPng(ZTV_PANEL_FIXTURES_DIR "/" + panelFileName(kPanelStates[0], scale));
        for (const PanelState& state : kPanelStates) {
            const std::string name = panelFileName(state, scale);
            const PanelPicture expected = readPanelPng(ZTV_PANEL_FIXTURES_DIR "/" + name);
            ASSERT_GT(expected.width, 0) << name << " missing or unreadable";
            const PanelPicture painted = paintPanel(state, scale);
            ASSERT_EQ(painted.width, expected.width) << name;
            ASSERT_EQ(painted.height, expected.height) << name;
            const Difference d = compare(painted, expected);
            std::cout << name << ": " << d.pixels << " of " << painted.width * painted.height
                      << " pixels differ, largest channel difference " << d.largest << "\n";
            // The limit is on the size of a difference, one step of a channel, not on how many
            // pixels have it.
            EXPECT_LE(d.largest, 1) << name << ": " << d.pixels << " pixels differ";
            // The loop variable is a reference into the array, so its address tells the baseline
            // from the others.
            if (&state != &kPanelStates[0]) { // each state shows on the panel
                EXPECT_GT(compare(painted, defaults).pixels, 100) << name;
            }
        }
    }
}

} // namespace
} // namespace trv::vst3::test
