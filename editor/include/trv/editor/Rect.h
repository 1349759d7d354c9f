#pragma once

namespace trv::editor {

// The editor's view rectangle in the host's units: x from `left` up to `right`, y from `top`
// up to `bottom`.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
};

} // namespace trv::editor
