/*
 * Cairo draws into image surfaces of four bytes a pixel here, and the pixels are handed out as raw
 * memory, as copied images or as a source for other contexts. In the alphaFirstLittleEndian layout
 * the surface lies directly on the pixel memory. In the other layout the surface is separate, so
 * drawing reaches the pixel memory only when syncOut swaps it across: when the data is asked for,
 * or when a context on the caller's memory is released. Drawing one bitmap into another tries a
 * plain row copy first and falls back to general painting.
 */
#include "ContextRecord.h"
#include "ImageRecord.h"
#include "PixelMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zel::platform {

namespace {

// Swaps bytes 0 and 2 of every pixel: R, G, B, A <-> B, G, R, A.
void swapRedBlue(const unsigned char* from, std::size_t fromStride, unsigned char* to,
                 std::size_t toStride, int width, int height) {
    // The two strides are applied separately because the surface's rows and the caller's rows may
    // be padded differently.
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

// The flush puts Cairo's pending drawing into the surface's memory before it is read. In the
// alphaFirstLittleEndian layout that is all it takes, since the surface's memory is ctx->data
// itself.
void syncOut(Context* ctx) {
    cairo_surface_flush(ctx->surface);
    if (ctx->layout == BitmapLayout::alphaLast)
        swapRedBlue(cairo_image_surface_get_data(ctx->surface),
                    cairo_image_surface_get_stride(ctx->surface), ctx->data, ctx->bytesPerRow,
                    ctx->width, ctx->height);
}

// Shared by both creators. A non-null `data` is the caller's memory and its pixels are the
// starting contents; `zeroed` only concerns memory obtained here. Null comes back for a bad size,
// a bad stride or failed allocation, with everything made so far given back.
Context* makeBitmapContext(void* data, int width, int height, std::size_t bytesPerRow,
                           BitmapLayout layout, bool zeroed) {
    if (width < 1 || height < 1)
        return nullptr;
    // Zero asks for rows without padding: a width of 10 gives 40 bytes.
    if (bytesPerRow == 0)
        bytesPerRow = static_cast<std::size_t>(width) * 4;
    // A row must hold its pixels and end on a whole pixel, so a width of 10 accepts 40 or 44 but
    // not 36 or 42. Cairo takes the stride as an int, hence the INT32_MAX limit; testing it before
    // the product also keeps the product itself from overflowing 64 bits.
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
    // ownData is set only for memory acquired here. release() relies on that to tell it from the
    // caller's memory.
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
        // This surface has memory of its own, so the caller's pixels must be swapped in once at
        // the start. Without caller data there is nothing to bring over.
        ctx->surface = createPixelSurface(CAIRO_FORMAT_ARGB32, width, height, zeroed);
        if (cairo_surface_status(ctx->surface) == CAIRO_STATUS_SUCCESS && data) {
            cairo_surface_flush(ctx->surface);
            swapRedBlue(ctx->data, bytesPerRow, cairo_image_surface_get_data(ctx->surface),
                        cairo_image_surface_get_stride(ctx->surface), width, height);
            // The pixels were written behind Cairo's back; marking them dirty makes it drop
            // anything it remembers of the old contents.
            cairo_surface_mark_dirty(ctx->surface);
        }
    }
    // Cairo reports failure through an error surface and not a null pointer, so the status is
    // checked and the surface is still destroyed.
    if (cairo_surface_status(ctx->surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(ctx->surface);
        releasePixelMemory(ctx->ownData);
        delete ctx;
        return nullptr;
    }
    ctx->cr = cairo_create(ctx->surface);
    ctx->textMatrix = identityTransform();
    // Turns Cairo's y-down device space into a y-up one: device y is height - y. At a height of
    // 100, y = 0 lands on the bottom edge at 100 and y = 100 on the top edge at 0.
    cairo_matrix_t yUp;
    cairo_matrix_init(&yUp, 1, 0, 0, -1, 0, height);
    cairo_set_matrix(ctx->cr, &yUp);
    return ctx;
}

} // namespace

Context* createBitmapContext(void* data, int width, int height, std::size_t bytesPerRow,
                             BitmapLayout layout) {
    return makeBitmapContext(data, width, height, bytesPerRow, layout, true);
}

// The memory is not asked to be cleared, so a caller must paint every pixel it goes on to read.
Context* createScratchBitmapContext(int width, int height, BitmapLayout layout) {
    return makeBitmapContext(nullptr, width, height, 0, layout, false);
}

// In the alphaLast layout the returned memory is a snapshot: later drawing shows in it only after
// another call, and pixels written through the pointer do not reach the surface.
void* bitmapData(Context* ctx) {
    if (!ctx || !ctx->bitmap)
        return nullptr;
    syncOut(ctx);
    return ctx->data;
}

// Copies raw pixel values, alpha included, with no blending, clip or matrix; coordinates count
// from the top-left pixel downwards. An area that misses either bitmap is a success with nothing
// copied, while false means the pair cannot be copied at all.
bool copyBitmapPixels(Context* to, int toX, int toY, Context* from, int fromX, int fromY, int width,
                      int height) {
    if (!to || !from || to == from || !to->bitmap || !from->bitmap || to->layout != from->layout)
        return false;
    // Trim to both bitmaps; 64-bit sums so that no edge overflows.
    const std::int64_t dx = std::int64_t(fromX) - toX, dy = std::int64_t(fromY) - toY;
    // dx and dy lead from a target pixel to its source pixel, so -dx is the first target column
    // that has a source. With toX 2, fromX -3, width 10 and both bitmaps 20 wide, dx is -5: left
    // is 5, right is 12, and source columns 0 to 6 land on 5 to 11.
    const std::int64_t left = std::max({std::int64_t(toX), std::int64_t(0), -dx});
    const std::int64_t top = std::max({std::int64_t(toY), std::int64_t(0), -dy});
    const std::int64_t right = std::min(
        {std::int64_t(toX) + width, std::int64_t(to->width), std::int64_t(from->width) - dx});
    const std::int64_t bottom = std::min(
        {std::int64_t(toY) + height, std::int64_t(to->height), std::int64_t(from->height) - dy});
    if (right <= left || bottom <= top)
        return true;
    // The surfaces hold what is drawn (for alphaLast, the caller's memory is synced from them).
    cairo_surface_flush(from->surface);
    cairo_surface_flush(to->surface);
    const unsigned char* source = cairo_image_surface_get_data(from->surface);
    unsigned char* target = cairo_image_surface_get_data(to->surface);
    const std::size_t sourceStride = cairo_image_surface_get_stride(from->surface);
    const std::size_t targetStride = cairo_image_surface_get_stride(to->surface);
    const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
    for (std::int64_t y = top; y < bottom; ++y)
        std::memcpy(target + y * targetStride + left * 4,
                    source + (y + dy) * sourceStride + (left + dx) * 4, bytes);
    cairo_surface_mark_dirty_rectangle(to->surface, int(left), int(top), int(right - left),
                                       int(bottom - top));
    return true;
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

// The image gets its own pixels, so later drawing on `surface` does not alter it. The copy starts
// uncleared because each row is overwritten in full, one at a time since the strides may differ.
// `surface` must be an image surface of four bytes a pixel.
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

// Reads the surface and not ctx->data, so no syncOut is needed in either layout.
Image* createImage(Context* ctx) {
    if (!ctx || !ctx->bitmap)
        return nullptr;
    return createImageFromSurface(ctx->surface);
}

// The bytes are in Cairo's ARGB32 order whatever the layout of the context the image came from,
// and they last as long as the image.
const void* imageData(const Image* image) {
    return image ? cairo_image_surface_get_data(image->surface) : nullptr;
}

std::size_t imageBytesPerRow(const Image* image) {
    return image ? static_cast<std::size_t>(cairo_image_surface_get_stride(image->surface)) : 0;
}

// The order matters: the swap needs a living surface, and the surface may lie on ownData, so it
// goes before that memory is released. Own memory is not synced, because it disappears here
// anyway.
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

namespace {

void drawSurface(Context* ctx, Rect rect, cairo_surface_t* surface) {
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    // A zero extent would give a matrix without an inverse and leave the Cairo context in a
    // lasting error state; infinities and NaN are refused for the same reason. Negative extents
    // pass and mirror the image.
    if (w < 1 || h < 1 || !(rect.size.width != 0) || !(rect.size.height != 0) ||
        !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height) ||
        !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y))
        return;
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    // Row 0 of the image is its top: at the rectangle's largest y in a y-up space.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    // One unit becomes one image pixel, with y flipped back down. A 10 by 20 image in a 100 by 100
    // rectangle at the origin scales by 10 and -5: row 0 starts at y = 100 and the last row ends
    // at y = 0.
    cairo_scale(cr, rect.size.width / w, -rect.size.height / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Filtering at the border repeats the edge pixels; without this it would blend with
    // transparency and soften the image's edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    throughClips(ctx, 0, [&] {
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
    });
    cairo_restore(cr);
}

// A copy-mode draw that lands each pixel of `surface` on one device pixel, inside a clip of
// rectangles, is a plain copy: done row by row, writing only the rows that differ, and noting
// them. False, with nothing drawn, where that would not give the pixels drawSurface gives.
bool copiedRowByRow(Context* ctx, Rect rect, cairo_surface_t* surface) {
    const GState& s = ctx->state;
    cairo_t* cr = ctx->cr;
    if (s.pathClipped || !s.strokeClips.empty() || !s.clipAlongAxes ||
        cairo_get_operator(cr) != CAIRO_OPERATOR_SOURCE)
        return false;
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    if (w < 1 || h < 1 || rect.size.width != w || rect.size.height != h)
        return false;
    // Where the rectangle's top-left corner lands: the top row of the image, upright.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Only the unscaled, unrotated y-up matrix passes, so with the equal sizes checked above one
    // image pixel covers one device pixel.
    if (m.xx != 1 || m.yx != 0 || m.xy != 0 || m.yy != -1)
        return false;
    double x = rect.origin.x, y = rect.origin.y + rect.size.height;
    cairo_matrix_transform_point(&m, &x, &y);
    // A corner between pixels would need filtering, so it must be whole. The size limit keeps the
    // casts to int in range, and its negated form also turns NaN away.
    if (!(std::fabs(x) < 1 << 30) || !(std::fabs(y) < 1 << 30) || x != std::floor(x) ||
        y != std::floor(y))
        return false;
    const int left = static_cast<int>(x), top = static_cast<int>(y);
    // The image must lie wholly inside the clip, as the copy itself does not trim to it. The sums
    // are made in double so that a large left or top cannot overflow.
    if (s.clipX1 > left || s.clipY1 > top || s.clipX2 < double(left) + w ||
        s.clipY2 < double(top) + h)
        return false;
    RowBand changed;
    if (!copyChangedRows(cairo_get_group_target(cr), surface, left, top, changed))
        return false;
    // Adds to the rows noted by earlier copies; replacing them would lose those changes.
    ctx->changedRows = unite(ctx->changedRows, changed);
    return true;
}

} // namespace

void drawImage(Context* ctx, Rect rect, const Image* image) {
    if (!ctx || !image || ctx->state.singular)
        return;
    drawsAnywhere(ctx);
    drawSurface(ctx, rect, image->surface);
}

void drawBitmap(Context* ctx, Rect rect, Context* bitmap) {
    if (!ctx || !bitmap || !bitmap->bitmap || bitmap == ctx || ctx->state.singular)
        return;
    // Pending drawing has to be in the bitmap's memory before its rows are compared and copied.
    cairo_surface_flush(bitmap->surface);
    if (copiedRowByRow(ctx, rect, bitmap->surface))
        return;
    // Reached only when the row copy declined; a successful copy has already noted its exact rows.
    drawsAnywhere(ctx);
    drawSurface(ctx, rect, bitmap->surface);
}

} // namespace zel::platform
