#pragma once

#include "CairoPath.h"
#include "ChangedRowCopy.h"
#include "PathRecord.h"
#include "zel/platform/Context.h"

#include <cairo.h>
#include <cmath>
#include <vector>

namespace zel::platform {

struct GState {
    double fill[4] = {0, 0, 0, 1};
    StrokeStyle line;
    // Clips to stroke outlines, in device space; the drawing is stroked through each.
    std::vector<std::vector<StrokeOutline>> strokeClips;
    // Whether cairo's clip holds a path: then it is more than a set of rectangles.
    bool pathClipped = false;
    // Without a path in it, the clip in device space: the rectangles given so far, intersected.
    // Only while every one of them lay along the axes; cairo cannot always list them itself.
    bool clipAlongAxes = true;
    double clipX1 = -INFINITY, clipY1 = -INFINITY, clipX2 = INFINITY, clipY2 = INFINITY;
    // A transform that cannot be inverted draws nothing; cairo never sees it.
    bool singular = false;
    Transform singularCTM;
};

struct Context {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    bool bitmap = false;
    BitmapLayout layout = BitmapLayout::alphaFirstLittleEndian;
    unsigned char* data = nullptr; // the caller's or own memory in `layout`
    unsigned char* ownData = nullptr;
    std::size_t bytesPerRow = 0;

    GState state;
    std::vector<GState> saved;
    Path path; // device space
    Transform textMatrix;
    Point textPosition;

    // For a context over a view's surface: while every draw so far was a copy that compares as
    // it writes, the rows those changed; any other drawing may change any pixel.
    bool changedRowsKnown = false;
    RowBand changedRows;
};

// From here on, what this context drew may have changed any pixel.
inline void drawsAnywhere(Context* ctx) {
    ctx->changedRowsKnown = false;
}

// For a context made by createContextForCairo: true, with the device rows that what it drew
// changed, while only copies that compare as they write have drawn on it; else false.
inline bool knownChangedRows(const Context* ctx, RowBand& rows) {
    rows = ctx->changedRows;
    return ctx->changedRowsKnown;
}

// A context drawing on an existing cairo context (a view's surface), starting from the clip
// `cr` already has; the caller keeps ownership of `cr`, which must outlive the returned context
// and is clipped only through it meanwhile.
Context* createContextForCairo(cairo_t* cr, int width, int height);
// Narrows the cairo clip to the whole device pixels that every stroke-outline clip can reach;
// nothing outside them can show, so drawing there is wasted.
void clipToStrokeClipBounds(Context* ctx);
// Runs `draw` so that it only reaches the pixels inside every stroke-outline clip: the
// drawing goes into a group that then paints through the outline's stroke.
template <typename Draw> void throughClips(Context* ctx, std::size_t level, const Draw& draw) {
    if (level == ctx->state.strokeClips.size()) {
        draw();
        return;
    }
    if (level == 0)
        cairo_save(ctx->cr), clipToStrokeClipBounds(ctx); // groups only as large as the strokes
    cairo_push_group(ctx->cr);
    throughClips(ctx, level + 1, draw);
    cairo_pop_group_to_source(ctx->cr);
    strokeOutlines(ctx->cr, ctx->state.strokeClips[level]);
    if (level == 0)
        cairo_restore(ctx->cr);
}

// The device-space box every stroke-outline clip can reach; false when one reaches nothing.
bool strokeClipBounds(const Context* ctx, double& x1, double& y1, double& x2, double& y2);

// Whether a box in device space lies wholly outside the clip's extents, so that nothing
// drawn inside it can show; a null box never does.
bool missesClip(Context* ctx, const Rect& deviceBox);

// Sets the fill colour of the state as cairo's source.
void useFillColor(Context* context);

} // namespace zel::platform
