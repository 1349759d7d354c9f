#include "CairoPath.h"
#include "ColorRecord.h"
#include "ContextRecord.h"
#include "CoverageLerp.h"
#include "CoverageMask.h"
#include "ImageRecord.h"
#include "KeptPixels.h"
#include "KeptStore.h"
#include "LinearRamp.h"
#include "PixelMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace zel::platform {

namespace {

cairo_matrix_t toCairo(const Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

Transform fromCairo(const cairo_matrix_t& m) {
    return Transform{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

bool invertible(const Transform& t) {
    const double det = t.a * t.d - t.b * t.c;
    return det != 0 && std::isfinite(det) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Swaps bytes 0 and 2 of every pixel: R, G, B, A <-> B, G, R, A.
void swapRedBlue(const unsigned char* from, std::size_t fromStride, unsigned char* to,
                 std::size_t toStride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const unsigned char* s = from + y * fromStride;
        unsigned char* d = to + y * toStride;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            const unsigned char r = s[0], g = s[1], b = s[2], a = s[3];
            d[0] = b;
            d[1] = g;
            d[2] = r;
            d[3] = a;
        }
    }
}

void syncOut(Context* ctx) {
    cairo_surface_flush(ctx->surface);
    if (ctx->layout == BitmapLayout::alphaLast)
        swapRedBlue(cairo_image_surface_get_data(ctx->surface),
                    cairo_image_surface_get_stride(ctx->surface), ctx->data, ctx->bytesPerRow,
                    ctx->width, ctx->height);
}

// Whether nothing of a device-space box can show through the clip.
bool missesClipExtents(cairo_t* cr, const Rect& box) {
    double x1, y1, x2, y2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    // Comparisons with NaN are false: such a box is drawn.
    return box.origin.x >= x2 || box.origin.y >= y2 || box.origin.x + box.size.width <= x1 ||
           box.origin.y + box.size.height <= y1;
}

// Whether the elements are lines along the axes only: cairo fills and strokes those as boxes,
// cheaply, and composites each box on its own, which a mask of their union would not repeat.
bool alongAxes(const std::vector<PathElement>& elements) {
    Point last{};
    for (const PathElement& e : elements) {
        if (e.kind == PathElementKind::curveTo)
            return false;
        if (e.kind == PathElementKind::lineTo && e.points[0].x != last.x && e.points[0].y != last.y)
            return false;
        if (e.kind != PathElementKind::close)
            last = e.points[0];
    }
    return true;
}

// Whether cairo would rasterize the path anew on every fill.
bool worthMasking(const Path& path) {
    if (!alongAxes(path.elements))
        return true;
    // Cairo strokes lines along the axes as boxes only with miter joins that stay miters,
    // caps that are not round, and a transform without rotation.
    for (const StrokeOutline& o : path.outlines) {
        if (!alongAxes(o.elements) || o.toPath.b != 0 || o.toPath.c != 0 ||
            o.style.join != LineJoin::miter || o.style.miterLimit < std::sqrt(2.0) ||
            o.style.cap == LineCap::round)
            return true;
    }
    return false;
}

// Whether compositing through a kept coverage mask gives exactly what filling the path gives:
// the mask's pixels lie wholly inside one rectangle of a clip made of rectangles, so the clip
// cuts nothing, and the source goes over what is there.
bool maskable(Context* ctx, const PixelBox& box) {
    const GState& s = ctx->state;
    return !s.singular && !s.pathClipped && s.strokeClips.empty() && s.clipAlongAxes &&
           cairo_get_operator(ctx->cr) == CAIRO_OPERATOR_OVER && s.clipX1 <= box.left &&
           s.clipY1 <= box.top && s.clipX2 >= box.right && s.clipY2 >= box.bottom;
}

// Composites the current source through the path's kept coverage mask. False, with nothing
// drawn, where that would not give the same pixels as filling the path.
bool fillThroughMask(Context* ctx, const Path& path, const CoverageMask& mask) {
    if (!mask.surface || !maskable(ctx, mask.box))
        return false;
    const double* c = ctx->state.fill;
    // Cairo fills figures and strokes one outline with its own span renderer; a union of
    // several it paints through a mask of their coverage, as below.
    const bool spans =
        path.outlines.empty() || (path.elements.empty() && path.outlines.size() == 1);
    if (spans && c[3] >= 1) {
        // As cairo turns a colour into a pixel: through 16 bits a channel.
        const auto channel = [](double v) {
            return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5) >> 8;
        };
        const std::uint32_t colour = channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
        if (lerpThroughCoverage(cairo_get_group_target(ctx->cr), mask, colour))
            return true;
    }
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask.surface, 0, 0);
    cairo_restore(cr);
    return true;
}

void paintDevicePath(Context* ctx, const Path& path) {
    if (ctx->state.singular || isEmpty(&path) || missesClip(ctx, reachBounds(path)))
        return;
    useFillColor(ctx);
    if (worthMasking(path)) {
        const CoverageMask mask = coverageMask(path, cairo_get_antialias(ctx->cr));
        const bool drawn = fillThroughMask(ctx, path, mask);
        cairo_surface_destroy(mask.surface);
        if (drawn)
            return;
    }
    throughClips(ctx, 0, [&] { fillDevicePath(ctx->cr, path); });
}

cairo_pattern_t* withStops(cairo_pattern_t* pattern, const Gradient* gradient, unsigned options) {
    const bool before = options & kGradientDrawsBeforeStart;
    const bool after = options & kGradientDrawsAfterEnd;
    const auto& stops = gradient->stops;
    if (!stops.empty() && before != after && !before)
        cairo_pattern_add_color_stop_rgba(pattern, stops.front().offset, 0, 0, 0, 0);
    for (const GradientStop& s : stops)
        cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.rgba[0], s.rgba[1], s.rgba[2],
                                          s.rgba[3]);
    if (!stops.empty() && before != after && !after)
        cairo_pattern_add_color_stop_rgba(pattern, stops.back().offset, 0, 0, 0, 0);
    cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    return pattern;
}

// Cairo composites a source through a clip that is not a set of rectangles span by span, and
// sets a gradient up anew for every span. Rendered once into an image over the clip's extents,
// the gradient is then composited as plain pixels: the same result for a fraction of the work.
cairo_surface_t* flattenForClip(cairo_t* cr, cairo_pattern_t* pattern) {
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr);
    const bool rectangular = rects->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(rects);
    if (rectangular)
        return nullptr;
    double x1, y1, x2, y2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    const double left = std::floor(x1), top = std::floor(y1);
    const int width = static_cast<int>(std::ceil(x2) - left);
    const int height = static_cast<int>(std::ceil(y2) - top);
    if (width < 1 || height < 1)
        return nullptr;
    cairo_surface_t* flat = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, false);
    cairo_t* t = cairo_create(flat);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    m.x0 -= left;
    m.y0 -= top;
    cairo_set_matrix(t, &m);
    cairo_set_source(t, pattern);
    cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
    cairo_paint(t);
    cairo_destroy(t);
    cairo_surface_set_device_offset(flat, -left, -top);
    return flat;
}

void paintPattern(Context* ctx, cairo_pattern_t* pattern) {
    if (!ctx->state.singular && cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = ctx->cr;
        cairo_save(cr);
        cairo_set_source(cr, pattern);
        cairo_surface_t* flat = flattenForClip(cr, pattern);
        if (flat) {
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, flat, 0, 0);
        }
        throughClips(ctx, 0, [&] { cairo_paint(cr); });
        cairo_restore(cr);
        if (flat)
            cairo_surface_destroy(flat);
    }
    cairo_pattern_destroy(pattern);
}

void setCTM(Context* ctx, const Transform& t) {
    if (!invertible(t)) {
        ctx->state.singular = true;
        ctx->state.singularCTM = t;
        return;
    }
    const cairo_matrix_t m = toCairo(t);
    cairo_set_matrix(ctx->cr, &m);
}

// Whether a device-space rectangle holds every pixel of an image target: cairo lists the clip of
// an unclipped context as its target's extents, which cut nothing.
bool coversTarget(cairo_t* cr, const cairo_rectangle_t& r) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    // The target's pixel (0, 0) lies at minus its device offset.
    return r.x <= -ox && r.y <= -oy &&
           r.x + r.width >= cairo_image_surface_get_width(target) - ox &&
           r.y + r.height >= cairo_image_surface_get_height(target) - oy;
}

// The clip the cairo context already has becomes the state's own: the shortcuts that write
// pixels themselves trust the state's copy of the clip. One rectangle is kept as such; anything
// else counts as a path, which no shortcut writes through.
void takeClipOf(Context* ctx) {
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    GState& s = ctx->state;
    if (rects->status != CAIRO_STATUS_SUCCESS || rects->num_rectangles > 1) {
        s.pathClipped = true;
    } else if (rects->num_rectangles == 0) {
        s.clipX1 = s.clipY1 = s.clipX2 = s.clipY2 = 0; // everything clipped away
    } else if (const cairo_rectangle_t& r = rects->rectangles[0]; !coversTarget(cr, r)) {
        s.clipX1 = r.x;
        s.clipY1 = r.y;
        s.clipX2 = r.x + r.width;
        s.clipY2 = r.y + r.height;
    }
    cairo_rectangle_list_destroy(rects);
}

Context* finishContext(Context* ctx) {
    ctx->cr = cairo_create(ctx->surface);
    ctx->textMatrix = identityTransform();
    return ctx;
}

} // namespace

namespace {

Context* makeBitmapContext(void* data, int width, int height, std::size_t bytesPerRow,
                           BitmapLayout layout, bool zeroed) {
    if (width < 1 || height < 1)
        return nullptr;
    if (bytesPerRow == 0)
        bytesPerRow = static_cast<std::size_t>(width) * 4;
    if (bytesPerRow < static_cast<std::size_t>(width) * 4 || bytesPerRow % 4 != 0 ||
        bytesPerRow > INT32_MAX || bytesPerRow * static_cast<std::size_t>(height) > INT32_MAX)
        return nullptr;

    Context* ctx = new Context();
    ctx->bitmap = true;
    ctx->width = width;
    ctx->height = height;
    ctx->layout = layout;
    ctx->bytesPerRow = bytesPerRow;
    ctx->data = static_cast<unsigned char*>(data);
    if (!ctx->data)
        ctx->data = ctx->ownData = acquirePixelMemory(bytesPerRow * height, zeroed);
    if (!ctx->data) {
        delete ctx;
        return nullptr;
    }
    if (layout == BitmapLayout::alphaFirstLittleEndian) {
        ctx->surface = cairo_image_surface_create_for_data(ctx->data, CAIRO_FORMAT_ARGB32, width,
                                                           height, static_cast<int>(bytesPerRow));
    } else {
        ctx->surface = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, zeroed);
        if (cairo_surface_status(ctx->surface) == CAIRO_STATUS_SUCCESS && data) {
            cairo_surface_flush(ctx->surface);
            swapRedBlue(ctx->data, bytesPerRow, cairo_image_surface_get_data(ctx->surface),
                        cairo_image_surface_get_stride(ctx->surface), width, height);
            cairo_surface_mark_dirty(ctx->surface);
        }
    }
    if (cairo_surface_status(ctx->surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(ctx->surface);
        releasePixelMemory(ctx->ownData);
        delete ctx;
        return nullptr;
    }
    finishContext(ctx);
    const cairo_matrix_t yUp = toCairo(Transform{1, 0, 0, -1, 0, static_cast<double>(height)});
    cairo_set_matrix(ctx->cr, &yUp);
    return ctx;
}

} // namespace

Context* createBitmapContext(void* data, int width, int height, std::size_t bytesPerRow,
                             BitmapLayout layout) {
    return makeBitmapContext(data, width, height, bytesPerRow, layout, true);
}

Context* createScratchBitmapContext(int width, int height, BitmapLayout layout) {
    return makeBitmapContext(nullptr, width, height, 0, layout, false);
}

Context* createContextForCairo(cairo_t* cr, int width, int height) {
    Context* ctx = new Context();
    ctx->cr = cairo_reference(cr);
    ctx->surface = cairo_surface_reference(cairo_get_target(cr));
    ctx->width = width;
    ctx->height = height;
    ctx->textMatrix = identityTransform();
    takeClipOf(ctx);
    return ctx;
}

void* bitmapData(Context* ctx) {
    if (!ctx || !ctx->bitmap)
        return nullptr;
    syncOut(ctx);
    return ctx->data;
}

int bitmapWidth(const Context* ctx) {
    return ctx && ctx->bitmap ? ctx->width : 0;
}
int bitmapHeight(const Context* ctx) {
    return ctx && ctx->bitmap ? ctx->height : 0;
}
std::size_t bitmapBytesPerRow(const Context* ctx) {
    return ctx && ctx->bitmap ? ctx->bytesPerRow : 0;
}

Image* createImageFromSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, false);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_surface_flush(copy);
    const unsigned char* from = cairo_image_surface_get_data(surface);
    const int fromStride = cairo_image_surface_get_stride(surface);
    unsigned char* to = cairo_image_surface_get_data(copy);
    const int toStride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < height; ++y)
        std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty(copy);
    Image* image = new Image();
    image->surface = copy;
    return image;
}

Image* createImage(Context* ctx) {
    if (!ctx || !ctx->bitmap)
        return nullptr;
    return createImageFromSurface(ctx->surface);
}

const void* imageData(const Image* image) {
    return image ? cairo_image_surface_get_data(image->surface) : nullptr;
}

std::size_t imageBytesPerRow(const Image* image) {
    return image ? static_cast<std::size_t>(cairo_image_surface_get_stride(image->surface)) : 0;
}

void release(Context* ctx) {
    if (!ctx)
        return;
    if (ctx->bitmap && ctx->layout == BitmapLayout::alphaLast && !ctx->ownData)
        syncOut(ctx); // the caller's memory keeps what was drawn
    cairo_destroy(ctx->cr);
    cairo_surface_destroy(ctx->surface);
    releasePixelMemory(ctx->ownData);
    delete ctx;
}

int imageWidth(const Image* image) {
    return image ? cairo_image_surface_get_width(image->surface) : 0;
}
int imageHeight(const Image* image) {
    return image ? cairo_image_surface_get_height(image->surface) : 0;
}

void release(Image* image) {
    if (!image)
        return;
    cairo_surface_destroy(image->surface);
    delete image;
}

void saveGState(Context* ctx) {
    if (!ctx)
        return;
    ctx->saved.push_back(ctx->state);
    cairo_save(ctx->cr);
}

void restoreGState(Context* ctx) {
    if (!ctx || ctx->saved.empty())
        return;
    ctx->state = std::move(ctx->saved.back());
    ctx->saved.pop_back();
    cairo_restore(ctx->cr);
}

Transform getCTM(const Context* ctx) {
    if (!ctx)
        return identityTransform();
    if (ctx->state.singular)
        return ctx->state.singularCTM;
    cairo_matrix_t m;
    cairo_get_matrix(ctx->cr, &m);
    return fromCairo(m);
}

void concatCTM(Context* ctx, const Transform& t) {
    if (ctx)
        setCTM(ctx, concatenated(t, getCTM(ctx)));
}

void translateCTM(Context* ctx, double dx, double dy) {
    concatCTM(ctx, Transform{1, 0, 0, 1, dx, dy});
}

void scaleCTM(Context* ctx, double sx, double sy) {
    concatCTM(ctx, Transform{sx, 0, 0, sy, 0, 0});
}

void setShouldAntialias(Context* ctx, bool antialias) {
    if (ctx)
        cairo_set_antialias(ctx->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void setBlendMode(Context* ctx, BlendMode mode) {
    if (ctx)
        cairo_set_operator(ctx->cr,
                           mode == BlendMode::copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void clipToRect(Context* ctx, Rect r) {
    if (!ctx || ctx->state.singular)
        return;
    const bool finite = std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
                        std::isfinite(r.size.width) && std::isfinite(r.size.height);
    cairo_new_path(ctx->cr);
    if (finite)
        cairo_rectangle(ctx->cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(ctx->cr); // a non-finite rectangle clips everything away
    GState& s = ctx->state;
    const Transform t = getCTM(ctx);
    if (finite && t.b == 0 && t.c == 0) {
        const Point a = apply(t, r.origin);
        const Point b = apply(t, {r.origin.x + r.size.width, r.origin.y + r.size.height});
        s.clipX1 = std::max(s.clipX1, std::min(a.x, b.x));
        s.clipY1 = std::max(s.clipY1, std::min(a.y, b.y));
        s.clipX2 = std::min(s.clipX2, std::max(a.x, b.x));
        s.clipY2 = std::min(s.clipY2, std::max(a.y, b.y));
    } else {
        s.clipAlongAxes = false;
    }
}

void clip(Context* ctx) {
    if (!ctx)
        return;
    if (!ctx->state.singular) {
        if (!ctx->path.outlines.empty())
            ctx->state.strokeClips.push_back(ctx->path.outlines);
        if (!ctx->path.elements.empty() || ctx->path.outlines.empty()) {
            cairo_t* cr = ctx->cr;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            appendElements(cr, ctx->path.elements);
            cairo_restore(cr); // the path survives restore; the clip is taken in device space
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
            ctx->state.pathClipped = true;
        }
    }
    ctx->path = Path();
}

namespace {

// The device-space box every stroke-outline clip can reach; false when one reaches nothing.
bool strokeClipBounds(const Context* ctx, double& x1, double& y1, double& x2, double& y2) {
    x1 = y1 = -INFINITY;
    x2 = y2 = INFINITY;
    for (const auto& outlines : ctx->state.strokeClips) {
        Path p;
        p.outlines = outlines;
        const Rect r = boundingBox(&p);
        if (isNullRect(r))
            return false;
        x1 = std::max(x1, r.origin.x);
        y1 = std::max(y1, r.origin.y);
        x2 = std::min(x2, r.origin.x + r.size.width);
        y2 = std::min(y2, r.origin.y + r.size.height);
    }
    return x2 > x1 && y2 > y1;
}

} // namespace

void clipToStrokeClipBounds(Context* ctx) {
    double x1, y1, x2, y2;
    const bool reaches = strokeClipBounds(ctx, x1, y1, x2, y2);
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    if (reaches) {
        const double left = std::floor(x1) - 1, top = std::floor(y1) - 1;
        cairo_rectangle(cr, left, top, std::ceil(x2) + 1 - left, std::ceil(y2) + 1 - top);
    }
    cairo_restore(cr); // the path survives restore; the clip is taken in device space
    cairo_clip(cr);
}

Rect clipBoundingBox(const Context* ctx) {
    if (!ctx)
        return nullRect();
    double x1, y1, x2, y2;
    cairo_clip_extents(ctx->cr, &x1, &y1, &x2, &y2);
    const Transform toUser = inverted(getCTM(ctx));
    for (const auto& outlines : ctx->state.strokeClips) {
        Path p;
        p.outlines = outlines;
        const Rect device = boundingBox(&p);
        if (isNullRect(device))
            return Rect{};
        Path corners;
        addRect(&corners, &toUser, device);
        const Rect user = boundingBox(&corners);
        x1 = std::max(x1, user.origin.x);
        y1 = std::max(y1, user.origin.y);
        x2 = std::min(x2, user.origin.x + user.size.width);
        y2 = std::min(y2, user.origin.y + user.size.height);
    }
    if (x2 <= x1 || y2 <= y1)
        return Rect{};
    return Rect{{x1, y1}, {x2 - x1, y2 - y1}};
}

void beginPath(Context* ctx) {
    if (ctx)
        ctx->path = Path();
}

void addPath(Context* ctx, const Path* path) {
    if (!ctx || !path)
        return;
    const Transform ctm = getCTM(ctx);
    addPath(&ctx->path, &ctm, path);
}

void replacePathWithStrokedPath(Context* ctx) {
    if (!ctx || ctx->path.elements.empty())
        return;
    const Transform ctm = getCTM(ctx);
    const Transform toUser = inverted(ctm);
    Path* user = createCopyByTransformingPath(&ctx->path, &toUser);
    StrokeOutline outline{user->elements, ctx->state.line, ctm};
    release(user);
    ctx->path = Path();
    ctx->path.outlines.push_back(std::move(outline));
}

Path* copyPath(const Context* ctx) {
    if (!ctx)
        return createMutablePath();
    const Transform toUser = inverted(getCTM(ctx));
    return createCopyByTransformingPath(&ctx->path, &toUser);
}

void setLineWidth(Context* ctx, double width) {
    if (ctx)
        ctx->state.line.width = std::isfinite(width) && width >= 0 ? width : 1;
}

void setLineCap(Context* ctx, LineCap cap) {
    if (ctx)
        ctx->state.line.cap = cap;
}

void setLineJoin(Context* ctx, LineJoin join) {
    if (ctx)
        ctx->state.line.join = join;
}

void setMiterLimit(Context* ctx, double limit) {
    if (ctx && std::isfinite(limit) && limit >= 1)
        ctx->state.line.miterLimit = limit;
}

void setFillColor(Context* ctx, const Color* color) {
    if (ctx)
        colorComponents(color, ctx->state.fill);
}

bool missesClip(Context* ctx, const Rect& deviceBox) {
    return !isNullRect(deviceBox) && missesClipExtents(ctx->cr, deviceBox);
}

void useFillColor(Context* ctx) {
    const double* c = ctx->state.fill;
    cairo_set_source_rgba(ctx->cr, c[0], c[1], c[2], c[3]);
}

void fillPath(Context* ctx) {
    if (!ctx)
        return;
    paintDevicePath(ctx, ctx->path);
    ctx->path = Path();
}

void fillRect(Context* ctx, Rect rect) {
    if (!ctx)
        return;
    Path device;
    const Transform ctm = getCTM(ctx);
    addRect(&device, &ctm, rect);
    paintDevicePath(ctx, device);
}

namespace {

void putBox(std::string& key, char kind, const PixelBox& box) {
    key += kind;
    for (int v : {box.left, box.top, box.right, box.bottom})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The ramp's pixels over `box`, kept by everything that decides them.
cairo_surface_t* rampPixels(const LinearRamp& ramp, const PixelBox& box) {
    std::string key;
    putBox(key, 'L', box);
    ramp.describe(key);
    return keptPixels(key, [&] {
        return renderLinearRamp(ramp, box.left, box.top, box.right - box.left,
                                box.bottom - box.top);
    });
}

// Opaque pixels through a clip of whole-pixel rectangles replace what is there, whether painted
// over or copied: written straight into an image target, they need no surface of their own
// and no compositing. False, with nothing written, where that does not hold.
bool writeInPlace(cairo_t* cr, const LinearRamp& ramp, const PixelBox& box) {
    const cairo_operator_t op = cairo_get_operator(cr);
    cairo_surface_t* target = cairo_get_group_target(cr);
    if ((op != CAIRO_OPERATOR_OVER && op != CAIRO_OPERATOR_SOURCE) ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || offsetX != 0 ||
        offsetY != 0)
        return false;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = rects->status == CAIRO_STATUS_SUCCESS;
    cairo_surface_t* kept = nullptr;
    for (int i = 0; whole && i < rects->num_rectangles; ++i) {
        const cairo_rectangle_t& r = rects->rectangles[i];
        whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) &&
                r.width == std::floor(r.width) && r.height == std::floor(r.height);
    }
    if (whole) {
        // A panel's background is the same every paint: copying its kept pixels costs a fraction
        // of computing them. Too large to be kept, they are computed in place.
        const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
        kept = KeptStore::keepable(
                   std::size_t(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, boxWidth)) *
                   std::size_t(boxHeight))
                   ? rampPixels(ramp, box)
                   : nullptr;
        const bool covers = kept && cairo_image_surface_get_width(kept) == boxWidth &&
                            cairo_image_surface_get_height(kept) == boxHeight;
        const unsigned char* keptData = covers ? cairo_image_surface_get_data(kept) : nullptr;
        const std::size_t keptStride =
            kept ? static_cast<std::size_t>(cairo_image_surface_get_stride(kept)) : 0;
        cairo_surface_flush(target);
        unsigned char* data = cairo_image_surface_get_data(target);
        const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(target));
        const int width = cairo_image_surface_get_width(target);
        const int height = cairo_image_surface_get_height(target);
        for (int i = 0; i < rects->num_rectangles; ++i) {
            const cairo_rectangle_t& r = rects->rectangles[i];
            const int x1 = std::max({box.left, 0, static_cast<int>(r.x)});
            const int y1 = std::max({box.top, 0, static_cast<int>(r.y)});
            const int x2 = std::min({box.right, width, static_cast<int>(r.x + r.width)});
            const int y2 = std::min({box.bottom, height, static_cast<int>(r.y + r.height)});
            if (x2 <= x1 || y2 <= y1)
                continue;
            unsigned char* to = data + std::size_t(y1) * stride + x1 * 4u;
            if (keptData) {
                const unsigned char* from = keptData + std::size_t(y1 - box.top) * keptStride +
                                            std::size_t(x1 - box.left) * 4u;
                for (int y = y1; y < y2; ++y, to += stride, from += keptStride)
                    std::memcpy(to, from, std::size_t(x2 - x1) * 4u);
            } else {
                ramp.write(x1, y1, x2 - x1, y2 - y1, to, stride);
            }
            cairo_surface_mark_dirty_rectangle(target, x1, y1, x2 - x1, y2 - y1);
        }
    }
    cairo_rectangle_list_destroy(rects);
    if (kept)
        cairo_surface_destroy(kept);
    return whole;
}

// The device pixels every clip can reach, as whole pixels; false when there are none.
bool reachablePixels(Context* ctx, int& left, int& top, int& right, int& bottom) {
    cairo_t* cr = ctx->cr;
    double x1, y1, x2, y2, sx1, sy1, sx2, sy2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    if (!strokeClipBounds(ctx, sx1, sy1, sx2, sy2))
        return false;
    left = static_cast<int>(std::floor(std::max(x1, sx1)));
    top = static_cast<int>(std::floor(std::max(y1, sy1)));
    right = static_cast<int>(std::ceil(std::min(x2, sx2)));
    bottom = static_cast<int>(std::ceil(std::min(y2, sy2)));
    return right > left && bottom > top;
}

} // namespace

namespace {

// The linear gradient's colours under the current transform, a table lookup per device pixel;
// nothing for a line of no length or a transform that cannot be inverted.
std::optional<LinearRamp> linearRamp(cairo_t* cr, const Gradient& gradient, Point start, Point end,
                                     unsigned options) {
    const double dx = end.x - start.x, dy = end.y - start.y, length2 = dx * dx + dy * dy;
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    if (!(length2 > 0) || !std::isfinite(length2) ||
        cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    // t = ((P - start) . (end - start)) / |end - start|^2 with P = toUser(device point).
    const RampPlane plane{(toUser.xx * dx + toUser.yx * dy) / length2,
                          (toUser.xy * dx + toUser.yy * dy) / length2,
                          ((toUser.x0 - start.x) * dx + (toUser.y0 - start.y) * dy) / length2};
    return LinearRamp(gradient, options & kGradientDrawsBeforeStart,
                      options & kGradientDrawsAfterEnd, plane);
}

// A gradient from a point (radius 0) out to a circle around it, the point inside the circle:
// every pixel has exactly one circle of the family through it, at t >= 0.
struct FocalGradient {
    LinearRamp ramp;
    cairo_matrix_t toUser;
    Point focus;
    double dx, dy, a;

    // Device pixels `box` as a surface whose device offset puts them in place, kept by
    // everything that decides them; null when it cannot be made.
    cairo_surface_t* pixels(const PixelBox& box) const {
        std::string key;
        putBox(key, 'F', box);
        ramp.describe(key);
        for (double v : {toUser.xx, toUser.yx, toUser.xy, toUser.yy, toUser.x0, toUser.y0, focus.x,
                         focus.y, dx, dy, a})
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
        return keptPixels(key, [&] { return render(box); });
    }

    cairo_surface_t* render(const PixelBox& box) const {
        const int width = box.right - box.left, height = box.bottom - box.top;
        cairo_surface_t* pixels = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, false);
        if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pixels);
            return nullptr;
        }
        cairo_surface_flush(pixels);
        unsigned char* data = cairo_image_surface_get_data(pixels);
        const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(pixels));
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
            const double py = box.top + y + 0.5;
            for (int x = 0; x < width; ++x) {
                const double px = box.left + x + 0.5;
                const double qx = toUser.xx * px + toUser.xy * py + toUser.x0 - focus.x;
                const double qy = toUser.yx * px + toUser.yy * py + toUser.y0 - focus.y;
                const double b = qx * dx + qy * dy, c = qx * qx + qy * qy;
                row[x] = ramp.at((b - std::sqrt(b * b - a * c)) / a);
            }
        }
        cairo_surface_mark_dirty(pixels);
        cairo_surface_set_device_offset(pixels, -box.left, -box.top);
        return pixels;
    }
};

// The focal gradient under the current transform; nothing for any other pair of circles.
std::optional<FocalGradient> focalGradient(cairo_t* cr, const Gradient& gradient, Point focus,
                                           Point centre, double radius, unsigned options) {
    // t solves |q - t d| = t r with q = P - focus, d = centre - focus: A t^2 - 2 B t + C = 0.
    const double dx = centre.x - focus.x, dy = centre.y - focus.y;
    const double a = dx * dx + dy * dy - radius * radius;
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    const double stretch = std::sqrt(toUser.xx * toUser.xx + toUser.yx * toUser.yx +
                                     toUser.xy * toUser.xy + toUser.yy * toUser.yy);
    if (!(radius > 0) || !(a < -1e-9 * radius * radius) || !std::isfinite(a) ||
        cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    // A finer table than a linear ramp's: a short radius runs through its colours quickly, and
    // the pixels stay within a step of rounding of pixman's.
    return FocalGradient{LinearRamp(gradient, options & kGradientDrawsBeforeStart,
                                    options & kGradientDrawsAfterEnd, 8 * radius * stretch),
                         toUser,
                         focus,
                         dx,
                         dy,
                         a};
}

// Paints device pixels made by `render` (a surface, or null when it cannot be made) through
// every clip; false, with nothing drawn, when they could not be made.
template <typename Render> bool paintRendered(Context* ctx, const PixelBox& box, Render render) {
    cairo_surface_t* pixels = render(box);
    if (!pixels)
        return false;
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, pixels, 0, 0);
    throughClips(ctx, 0, [&] { cairo_paint(cr); });
    cairo_restore(cr);
    cairo_surface_destroy(pixels);
    return true;
}

// Fills the current path with device pixels made by `render` over the pixels a clip to the
// path would let through: the same pixels as clipping to the path and painting them, without
// rasterizing the path again. False, with nothing drawn, where that does not hold.
template <typename Render> bool fillPathRendered(Context* ctx, Render render) {
    const Path& path = ctx->path;
    if (!worthMasking(path) || (!path.elements.empty() && !path.outlines.empty()) ||
        path.outlines.size() > 1)
        return false; // rectangles clip cheaply; a mix, or outlines one by one, through groups
    const CoverageMask mask = coverageMask(path, cairo_get_antialias(ctx->cr));
    bool drawn = false;
    if (mask.surface && maskable(ctx, mask.box)) {
        const PixelBox box{std::max(mask.reach.left, 0), std::max(mask.reach.top, 0),
                           std::min(mask.reach.right, ctx->width),
                           std::min(mask.reach.bottom, ctx->height)};
        if (box.right <= box.left || box.bottom <= box.top) {
            drawn = true; // nothing can show
        } else if (cairo_surface_t* pixels = render(box)) {
            // Cairo composites an image through a clip's coverage as a mask does.
            cairo_t* cr = ctx->cr;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, pixels, 0, 0);
            cairo_mask_surface(cr, mask.surface, 0, 0);
            cairo_restore(cr);
            cairo_surface_destroy(pixels);
            drawn = true;
        }
    }
    cairo_surface_destroy(mask.surface);
    return drawn;
}

bool usableGradient(const Context* ctx, const Gradient* gradient) {
    return ctx && gradient && !gradient->stops.empty() && !ctx->state.singular;
}

} // namespace

void drawLinearGradient(Context* ctx, const Gradient* gradient, Point start, Point end,
                        unsigned options) {
    if (!usableGradient(ctx, gradient))
        return;
    // Rendered here, a table lookup per pixel, over just the pixels the clips can reach: the
    // general gradient path costs an order of magnitude more per pixel.
    PixelBox box;
    if (!reachablePixels(ctx, box.left, box.top, box.right, box.bottom))
        return; // nothing can show
    if (const std::optional<LinearRamp> colours =
            linearRamp(ctx->cr, *gradient, start, end, options)) {
        if (ctx->state.strokeClips.empty() && colours->opaque() &&
            writeInPlace(ctx->cr, *colours, box))
            return;
        if (paintRendered(ctx, box, [&](const PixelBox& b) { return rampPixels(*colours, b); }))
            return;
    }
    paintPattern(ctx, withStops(cairo_pattern_create_linear(start.x, start.y, end.x, end.y),
                                gradient, options));
}

void drawRadialGradient(Context* ctx, const Gradient* gradient, Point startCenter,
                        double startRadius, Point endCenter, double endRadius, unsigned options) {
    if (!ctx || !gradient || gradient->stops.empty() || !(startRadius >= 0) || !(endRadius >= 0))
        return;
    if (!ctx->state.singular && startRadius == 0) {
        if (const std::optional<FocalGradient> focal =
                focalGradient(ctx->cr, *gradient, startCenter, endCenter, endRadius, options)) {
            PixelBox box;
            if (!reachablePixels(ctx, box.left, box.top, box.right, box.bottom))
                return; // nothing can show
            if (paintRendered(ctx, box, [&](const PixelBox& b) { return focal->pixels(b); }))
                return;
        }
    }
    paintPattern(ctx,
                 withStops(cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius,
                                                       endCenter.x, endCenter.y, endRadius),
                           gradient, options));
}

void fillPathWithLinearGradient(Context* ctx, const Gradient* gradient, Point start, Point end,
                                unsigned options) {
    if (!ctx)
        return;
    if (usableGradient(ctx, gradient)) {
        if (const std::optional<LinearRamp> colours =
                linearRamp(ctx->cr, *gradient, start, end, options);
            colours &&
            fillPathRendered(ctx, [&](const PixelBox& b) { return rampPixels(*colours, b); })) {
            ctx->path = Path();
            return;
        }
    }
    saveGState(ctx);
    clip(ctx);
    drawLinearGradient(ctx, gradient, start, end, options);
    restoreGState(ctx);
}

void fillPathWithRadialGradient(Context* ctx, const Gradient* gradient, Point startCenter,
                                double startRadius, Point endCenter, double endRadius,
                                unsigned options) {
    if (!ctx)
        return;
    if (usableGradient(ctx, gradient) && startRadius == 0) {
        if (const std::optional<FocalGradient> focal =
                focalGradient(ctx->cr, *gradient, startCenter, endCenter, endRadius, options);
            focal && fillPathRendered(ctx, [&](const PixelBox& b) { return focal->pixels(b); })) {
            ctx->path = Path();
            return;
        }
    }
    saveGState(ctx);
    clip(ctx);
    drawRadialGradient(ctx, gradient, startCenter, startRadius, endCenter, endRadius, options);
    restoreGState(ctx);
}

namespace {

void drawSurface(Context* ctx, Rect rect, cairo_surface_t* surface) {
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    if (w < 1 || h < 1 || !(rect.size.width != 0) || !(rect.size.height != 0) ||
        !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height) ||
        !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y))
        return;
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    // Row 0 of the image is its top: at the rectangle's largest y in a y-up space.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    cairo_scale(cr, rect.size.width / w, -rect.size.height / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    throughClips(ctx, 0, [&] {
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
    });
    cairo_restore(cr);
}

} // namespace

void drawImage(Context* ctx, Rect rect, const Image* image) {
    if (!ctx || !image || ctx->state.singular)
        return;
    drawSurface(ctx, rect, image->surface);
}

void drawBitmap(Context* ctx, Rect rect, Context* bitmap) {
    if (!ctx || !bitmap || !bitmap->bitmap || bitmap == ctx || ctx->state.singular)
        return;
    cairo_surface_flush(bitmap->surface);
    drawSurface(ctx, rect, bitmap->surface);
}

void setTextMatrix(Context* ctx, const Transform& matrix) {
    if (ctx)
        ctx->textMatrix = matrix;
}

Transform textMatrix(const Context* ctx) {
    return ctx ? ctx->textMatrix : identityTransform();
}

void setTextPosition(Context* ctx, double x, double y) {
    if (ctx)
        ctx->textPosition = Point{x, y};
}

Point textPosition(const Context* ctx) {
    return ctx ? ctx->textPosition : Point{};
}

} // namespace zel::platform
