#pragma once

#include "zel/gdiplus/Geometry.h"

namespace zel::platform {
struct Path;
}

namespace Gdiplus {

class FontFamily;
struct StringFormat;

// Figures of lines, arcs, Béziers, ellipses and glyph outlines, in user space.
class GraphicsPath {
public:
    GraphicsPath();
    ~GraphicsPath();
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;

    // Starts a figure at (x1, y1) when empty; joins the current point to (x1, y1) unless it is
    // there already; then a segment to (x2, y2).
    void AddLine(float x1, float y1, float x2, float y2);
    // The arc of the ellipse inscribed in the rectangle, angles in degrees (positive sweeps
    // clockwise on screen), joined to the current point.
    void AddArc(float x, float y, float width, float height, float startAngle, float sweepAngle);
    void AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    void AddEllipse(const RectF& rect);
    void CloseFigure();
    // The tight bounds of the geometry; all zero for an empty path.
    RectF GetBounds() const;
    void Transform(const Matrix* matrix);
    GraphicsPath* Clone() const;
    // Glyph outlines of one line of text, the top of its line box at origin.Y.
    void AddString(const wchar_t* text, int length, const FontFamily* family, int style,
                   float emSize, const PointF& origin, const StringFormat* format);

    const zel::platform::Path* platformPath() const { return path_; }

private:
    explicit GraphicsPath(zel::platform::Path* path) : path_(path) {}
    zel::platform::Path* path_;
};

} // namespace Gdiplus
