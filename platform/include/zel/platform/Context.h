#pragma once

#include "zel/platform/Geometry.h"
#include "zel/platform/Path.h"

#include <cstddef>

namespace zel::platform {

struct Color;
struct Gradient;
struct Image;

// A drawing context with a state stack. A bitmap context starts in a y-up space: origin
// at the bottom-left, one unit per pixel. A view's context (during its draw) is y-down.
struct Context;

// 8 bits per channel, 4 bytes per pixel, premultiplied alpha, device RGB.
enum class BitmapLayout {
    alphaFirstLittleEndian, // 32-bit words 0xAARRGGBB: B, G, R, A in memory
    alphaLast,              // R, G, B, A in memory
};

// Draws into `data` (rows `bytesPerRow` apart, top row first) or, when data is null, into
// zero-filled memory of its own. bytesPerRow 0 means width * 4. Null for sizes that make
// no bitmap (width or height below 1, rows too short, more than 2^31 bytes).
Context* createBitmapContext(void* data, int width, int height, std::size_t bytesPerRow,
                             BitmapLayout layout);
// The same with memory of its own whose pixels start undefined: for a caller that covers every
// pixel (a copy-mode fill, say) before anything reads them, and so need not pay for zeroing.
Context* createScratchBitmapContext(int width, int height, BitmapLayout layout);
// The pixel memory in the context's layout, up to date with everything drawn so far.
void* bitmapData(Context* context);
int bitmapWidth(const Context* context);
int bitmapHeight(const Context* context);
std::size_t bitmapBytesPerRow(const Context* context);
// Copies the pixels of `from` in the rectangle at (fromX, fromY), width by height (columns and
// rows, top row 0), to (toX, toY) of `to`, as they are: no blending, transform or clip. The part
// outside either bitmap is left out. False, copying nothing, unless they are two bitmap contexts
// of one layout.
bool copyBitmapPixels(Context* to, int toX, int toY, Context* from, int fromX, int fromY, int width,
                      int height);
// A snapshot: later drawing does not change the image. Null for a context that is not a
// bitmap context.
Image* createImage(Context* context);
void release(Context* context);

void saveGState(Context* context);
void restoreGState(Context* context); // an unmatched restore does nothing
// Each prepends to the current transform (later coordinates are transformed first).
void translateCTM(Context* context, double dx, double dy);
void scaleCTM(Context* context, double sx, double sy);
void concatCTM(Context* context, const Transform& transform);
Transform getCTM(const Context* context);
void setShouldAntialias(Context* context, bool antialias);

enum class BlendMode { normal, copy };
void setBlendMode(Context* context, BlendMode mode);

// The clip only shrinks; clip() intersects with the current path (non-zero winding) and
// empties the current path.
void clipToRect(Context* context, Rect rect);
void clip(Context* context);
Rect clipBoundingBox(const Context* context);

// The current path lives in the device space of the moment each part was added.
void beginPath(Context* context);
void addPath(Context* context, const Path* path);
// Replaces the current path by the outline of its stroke with the current line settings.
void replacePathWithStrokedPath(Context* context);
// A copy of the current path in the current user space; the caller releases it.
Path* copyPath(const Context* context);

void setLineWidth(Context* context, double width);
void setLineCap(Context* context, LineCap cap);
void setLineJoin(Context* context, LineJoin join);
void setMiterLimit(Context* context, double limit);
void setFillColor(Context* context, const Color* color);

// Fills the current path (non-zero winding) and empties it.
void fillPath(Context* context);
void fillRect(Context* context, Rect rect);
// Both fill the whole clip; `options` is a set of GradientDrawingOptions.
void drawLinearGradient(Context* context, const Gradient* gradient, Point start, Point end,
                        unsigned options);
void drawRadialGradient(Context* context, const Gradient* gradient, Point startCenter,
                        double startRadius, Point endCenter, double endRadius, unsigned options);
// Each fills the current path (non-zero winding) with the gradient and empties it: the same
// pixels as clipping to the path and drawing the gradient, the state left as it was.
void fillPathWithLinearGradient(Context* context, const Gradient* gradient, Point start, Point end,
                                unsigned options);
void fillPathWithRadialGradient(Context* context, const Gradient* gradient, Point startCenter,
                                double startRadius, Point endCenter, double endRadius,
                                unsigned options);
// The image upright in a y-up user space, stretched to the rectangle.
void drawImage(Context* context, Rect rect, const Image* image);
// What has been drawn on a bitmap context so far, drawn as drawImage draws a snapshot of it but
// without taking one. Nothing for a context that is not a bitmap context.
void drawBitmap(Context* context, Rect rect, Context* bitmap);

// Where and how drawLine (TextLine.h) places its glyphs; not part of the saved state.
void setTextMatrix(Context* context, const Transform& matrix);
Transform textMatrix(const Context* context);
void setTextPosition(Context* context, double x, double y);
Point textPosition(const Context* context);

} // namespace zel::platform
