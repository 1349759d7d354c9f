/*
 * Draws by building a platform path for each shape and handing it to a brush together with the
 * context. A fill passes the shape itself; a stroke is first turned into its own outline and then
 * filled, so a pen can paint with a gradient as well as with a plain colour. Transforms and clips
 * change the context's current state, and Save and Restore nest those changes by counting how deep
 * they are.
 */
#include "zel/gdiplus/Graphics.h"

#include "zel/gdiplus/Brush.h"
#include "zel/gdiplus/GraphicsPath.h"
#include "zel/gdiplus/Pen.h"
#include "zel/native_bridge/DeviceContext.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Path.h"

namespace Gdiplus {

namespace {

zel::platform::Rect platformRect(const RectF& r) {
    return {{r.X, r.Y}, {r.Width, r.Height}};
}

} // namespace

Graphics::Graphics(ZelDC* dc) : context(ZelContext(dc)) {}

// Pops whatever was saved here and not restored, so the context's state stack is balanced again
// when this object goes.
Graphics::~Graphics() {
    Restore(0);
}

// The returned state is the depth before this save: at depth 2 it returns 2 and leaves 3, and
// Restore(2) then pops exactly one level.
GraphicsState Graphics::Save() {
    zel::platform::saveGState(context);
    return saveDepth++;
}

// Restoring an outer state also drops the levels saved inside it. A state at or above the current
// depth changes nothing, so restoring the same one twice is harmless.
void Graphics::Restore(GraphicsState state) {
    while (saveDepth > state) {
        zel::platform::restoreGState(context);
        --saveDepth;
    }
}

void Graphics::SetSmoothingMode(SmoothingMode) {
    zel::platform::setShouldAntialias(context, true);
}

void Graphics::TranslateTransform(float dx, float dy) {
    zel::platform::translateCTM(context, dx, dy);
}

void Graphics::ScaleTransform(float sx, float sy) {
    zel::platform::scaleCTM(context, sx, sy);
}

void Graphics::IntersectClip(const RectF& rect) {
    zel::platform::clipToRect(context, platformRect(rect));
}

void Graphics::Clear(Color color) {
    zel::platform::Color* c = createPlatformColor(color);
    zel::platform::saveGState(context);
    // Copy mode replaces what is there instead of blending over it, so a transparent colour really
    // clears. The save and restore around it keep the mode and the fill colour out of later
    // drawing.
    zel::platform::setBlendMode(context, zel::platform::BlendMode::copy);
    zel::platform::setFillColor(context, c);
    zel::platform::fillRect(context, zel::platform::clipBoundingBox(context));
    zel::platform::restoreGState(context);
    zel::platform::release(c);
}

// Width, caps and joins have to be set before the path is converted, since they shape the outline.
// The saved state also undoes the settings the brush makes.
void Graphics::stroke(const Pen* pen, const zel::platform::Path* path) {
    zel::platform::saveGState(context);
    zel::platform::setLineWidth(context, pen->width);
    zel::platform::setLineCap(context, pen->round ? zel::platform::LineCap::round
                                                  : zel::platform::LineCap::butt);
    zel::platform::setLineJoin(context, pen->round ? zel::platform::LineJoin::round
                                                   : zel::platform::LineJoin::miter);
    zel::platform::addPath(context, path);
    zel::platform::replacePathWithStrokedPath(context);
    zel::platform::Path* outline = zel::platform::copyPath(context);
    // The outline has been copied out, and the brush adds it to the context again itself. Without
    // emptying the context's path here, it would be in there twice.
    zel::platform::beginPath(context);
    pen->brush->fill(context, outline);
    zel::platform::release(outline);
    zel::platform::restoreGState(context);
}

void Graphics::DrawLine(const Pen* pen, float x1, float y1, float x2, float y2) {
    GraphicsPath path;
    path.AddLine(x1, y1, x2, y2);
    stroke(pen, path.platformPath());
}

void Graphics::DrawArc(const Pen* pen, float x, float y, float width, float height,
                       float startAngle, float sweepAngle) {
    GraphicsPath path;
    path.AddArc(x, y, width, height, startAngle, sweepAngle);
    stroke(pen, path.platformPath());
}

void Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
    zel::platform::Path* path = zel::platform::createPathWithRect(platformRect(rect), nullptr);
    stroke(pen, path);
    zel::platform::release(path);
}

void Graphics::DrawEllipse(const Pen* pen, const RectF& rect) {
    zel::platform::Path* path =
        zel::platform::createPathWithEllipseInRect(platformRect(rect), nullptr);
    stroke(pen, path);
    zel::platform::release(path);
}

void Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
    stroke(pen, path->platformPath());
}

void Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
    zel::platform::Path* path = zel::platform::createPathWithRect(platformRect(rect), nullptr);
    brush->fill(context, path);
    zel::platform::release(path);
}

void Graphics::FillEllipse(const Brush* brush, const RectF& rect) {
    zel::platform::Path* path =
        zel::platform::createPathWithEllipseInRect(platformRect(rect), nullptr);
    brush->fill(context, path);
    zel::platform::release(path);
}

void Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
    brush->fill(context, path->platformPath());
}

} // namespace Gdiplus
