#pragma once

#include <cstdint>

namespace Gdiplus {

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// Horizontal then vertical: 1 centres; every other value acts as near (left, top).
struct StringFormat {
    std::int32_t alignment = StringAlignmentNear;
    std::int32_t lineAlignment = StringAlignmentNear;
    void SetAlignment(std::int32_t a) { alignment = a; }
    void SetLineAlignment(std::int32_t a) { lineAlignment = a; }
};

} // namespace Gdiplus
