#pragma once

#include "zel/gdiplus/Color.h"
#include "zel/gdiplus/Geometry.h"

struct ZelDC;

namespace zel::platform {
struct Context;
struct Path;
} // namespace zel::platform

namespace Gdiplus {

class Brush;
class Font;
class GraphicsPath;
class Pen;
class SolidBrush;
struct StringFormat;

enum SmoothingMode { SmoothingModeAntiAlias = 4 };

// Draws on a platform context whose user space is already y-down (origin top-left). Does
// not own the context; destroying it pops every state Save pushed and Restore did not.
class Graphics {
public:
    explicit Graphics(zel::platform::Context* context) : context(context) {}
    // On the device context's current drawing context (ZelContext).
    explicit Graphics(ZelDC* dc);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Pushes the context state; returns the depth before the push.
    GraphicsState Save();
    // Pops states while the depth is above `state`.
    void Restore(GraphicsState state);
    void SetSmoothingMode(SmoothingMode mode);
    void TranslateTransform(float dx, float dy);
    void ScaleTransform(float sx, float sy);
    void IntersectClip(const RectF& rect);
    // Every pixel inside the clip takes the colour exactly (copy, alpha included).
    void Clear(Color color);

    void DrawLine(const Pen* pen, float x1, float y1, float x2, float y2);
    void DrawArc(const Pen* pen, float x, float y, float width, float height, float startAngle,
                 float sweepAngle);
    void DrawRectangle(const Pen* pen, const RectF& rect);
    void DrawEllipse(const Pen* pen, const RectF& rect);
    void DrawPath(const Pen* pen, const GraphicsPath* path);
    void FillRectangle(const Brush* brush, const RectF& rect);
    void FillEllipse(const Brush* brush, const RectF& rect);
    void FillPath(const Brush* brush, const GraphicsPath* path);
    // The one stroke routine: the pen's outline of the path, painted by the pen's brush.
    void stroke(const Pen* pen, const zel::platform::Path* path);

    // X, Y = origin; Width = typographic width + size / 3; Height = ascent + descent.
    void MeasureString(const wchar_t* text, int length, const Font* font, const PointF& origin,
                       const StringFormat* format, RectF* result);
    // One line in the brush's colour, its line box at the layout's top-left, or centred on
    // either axis where the format says 1.
    void DrawString(const wchar_t* text, int length, const Font* font, const RectF& layout,
                    const StringFormat* format, const SolidBrush* brush);

    zel::platform::Context* context;
    GraphicsState saveDepth = 0;
};

} // namespace Gdiplus
