#pragma once

#include <string>

namespace trv::render {

// A progress bar for a terminal. It stays hidden for the first second, so that short renders
// print nothing, is redrawn when the shown percentage changes, and is wiped at the end. It only
// makes text; the caller writes it.
class ProgressBar {
public:
    // A disabled bar (output that is not a terminal) never makes any text.
    explicit ProgressBar(bool enabled) : enabled(enabled) {}

    // The text that brings the bar to `fraction` (0 to 1) after `elapsedSeconds`; empty when
    // nothing needs drawing.
    std::string update(double fraction, double elapsedSeconds);
    // The text that wipes a drawn bar; empty when none was drawn.
    std::string finish();

private:
    static constexpr int kWidth = 40;

    bool enabled;
    int shownPercent = -1; // -1: nothing drawn
};

} // namespace trv::render
