/*
 * Turns a path into an A8 coverage image and keeps it for the next time the same path is asked
 * for. The path, its line styles and the antialias mode are written out as a key of raw doubles; a
 * hit in the shared store is handed out at once, and a miss is rendered, stored and then handed
 * out. Callers receive a view on the kept pixels together with the box they cover and the reach of
 * the path as a clip. Paths that cannot be rendered give an empty mask and are not stored.
 */
#include "CoverageMask.h"

#include "CairoHandle.h"
#include "CairoPath.h"
#include "KeptStore.h"
#include "PixelMemory.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace zel::platform {

namespace {

// A single mask larger than this is drawn afresh instead: it would crowd out the others.
constexpr long kMaxMaskPixels = 1L << 20;

// A null surface means that rendering was refused or failed.
struct Kept {
    SurfaceHandle surface;
    PixelBox box, reach;
    std::size_t bytes = 0;
};

// Values written into a key sized for them beforehand: appending them one by one grows the
// key and checks its room for every value, for a hundred masks a paint.
class KeyWriter {
public:
    explicit KeyWriter(char* at) : at_(at) {}
    void put(double v) {
        // The bits are copied as they are, so even 0.0 and -0.0 make different keys.
        std::memcpy(at_, &v, sizeof v);
        at_ += sizeof v;
    }
    void putElements(const std::vector<PathElement>& elements) {
        // The count goes first so that the elements of neighbouring lists cannot be read as one
        // longer list.
        put(static_cast<double>(elements.size()));
        for (const PathElement& e : elements) {
            put(static_cast<double>(e.kind));
            for (int i = 0; i < pointCount(e); ++i) {
                put(e.points[i].x);
                put(e.points[i].y);
            }
        }
    }
    static int pointCount(const PathElement& e) {
        return e.kind == PathElementKind::curveTo ? 3 : e.kind == PathElementKind::close ? 0 : 1;
    }
    // Must count exactly what putElements writes, because the writer does not check its room. A
    // move, a line, a curve and a close take 1 + 4 + 2 * (1 + 1 + 3 + 0) = 15 values.
    static std::size_t valuesOf(const std::vector<PathElement>& elements) {
        std::size_t n = 1 + elements.size();
        for (const PathElement& e : elements)
            n += 2 * static_cast<std::size_t>(pointCount(e));
        return n;
    }

private:
    char* at_;
};

// Four values of line style and six of the transform; it has to match the array written in
// describe.
constexpr std::size_t kOutlineStyleValues = 10;

// Everything that decides the mask's pixels, byte for byte.
void describe(std::string& key, const Path& path, cairo_antialias_t antialias) {
    // The leading 1 is the antialias mode. All sizes are added up before the resize, since the
    // writer keeps a bare pointer into the key.
    std::size_t values = 1 + KeyWriter::valuesOf(path.elements);
    for (const StrokeOutline& o : path.outlines)
        values += KeyWriter::valuesOf(o.elements) + kOutlineStyleValues;
    key.resize(values * sizeof(double));
    KeyWriter w(key.data());
    w.put(static_cast<double>(antialias));
    w.putElements(path.elements);
    for (const StrokeOutline& o : path.outlines) {
        w.putElements(o.elements);
        const double style[kOutlineStyleValues] = {o.style.width,
                                                   static_cast<double>(o.style.cap),
                                                   static_cast<double>(o.style.join),
                                                   o.style.miterLimit,
                                                   o.toPath.a,
                                                   o.toPath.b,
                                                   o.toPath.c,
                                                   o.toPath.d,
                                                   o.toPath.tx,
                                                   o.toPath.ty};
        for (double v : style)
            w.put(v);
    }
}

// Rounds away from the inside on all sides: -0.5 to 3.2 becomes -1 to 4.
PixelBox roundedOut(double x1, double y1, double x2, double y2) {
    return PixelBox{static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)),
                    static_cast<int>(std::ceil(x2)), static_cast<int>(std::ceil(y2))};
}

// What a clip to the path alone reaches, the way the drawing calls find it: cairo's extents of
// the figures as a clip, or the union of the outlines' stroke extents. Empty for a mix.
PixelBox reachOf(cairo_t* cr, const Path& path) {
    if (!path.elements.empty() && !path.outlines.empty())
        return PixelBox{};
    double x1, y1, x2, y2;
    if (path.outlines.empty()) {
        // The clip is only borrowed for measuring. Without the restore it would still cut the fill
        // that render does next on the same context.
        cairo_save(cr);
        cairo_new_path(cr);
        appendElements(cr, path.elements);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_restore(cr);
    } else {
        const Rect r = boundingBox(&path);
        if (isNullRect(r))
            return PixelBox{};
        x1 = r.origin.x, y1 = r.origin.y;
        x2 = x1 + r.size.width, y2 = y1 + r.size.height;
    }
    return roundedOut(x1, y1, x2, y2);
}

Kept render(const Path& path, cairo_antialias_t antialias) {
    Kept kept;
    const Rect reach = reachBounds(path);
    // No mask for a reach that is null, not finite or starts more than a million pixels from the
    // origin on either axis.
    if (isNullRect(reach) || !std::isfinite(reach.origin.x) || !std::isfinite(reach.origin.y) ||
        !std::isfinite(reach.size.width) || !std::isfinite(reach.size.height) ||
        std::fabs(reach.origin.x) > 1e6 || std::fabs(reach.origin.y) > 1e6)
        return kept;
    const PixelBox box =
        roundedOut(reach.origin.x, reach.origin.y, reach.origin.x + reach.size.width,
                   reach.origin.y + reach.size.height);
    const long width = box.right - box.left, height = box.bottom - box.top;
    // A mask of 1024 by 1024 pixels is exactly at the limit and is still kept.
    if (width < 1 || height < 1 || width * height > kMaxMaskPixels)
        return kept;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(width),
                                                          static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return kept;
    }
    // Shifts device space so that the box's corner falls on the first pixel: with box.left at 40,
    // device column 40 is stored in column 0. The path can then be drawn with its device
    // coordinates unchanged.
    cairo_surface_set_device_offset(surface, -box.left, -box.top);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, antialias);
    kept.reach = reachOf(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    fillDevicePath(cr, path);
    cairo_destroy(cr);
    // Finishes any pending drawing before the pixels are used through views.
    cairo_surface_flush(surface);
    // The handle takes over the surface only here, which is why the failure path above destroys it
    // by hand.
    kept.surface.reset(surface);
    kept.box = box;
    // Counted by stride, which includes the padding at the end of each row.
    kept.bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                 static_cast<std::size_t>(height);
    return kept;
}

CoverageMask handOut(const std::shared_ptr<const Kept>& kept) {
    // If no view can be made the caller gets an empty mask, the same as for a path without one.
    cairo_surface_t* view = createSurfaceView(kept->surface.get(), kept);
    return view ? CoverageMask{view, kept->box, kept->reach} : CoverageMask{};
}

} // namespace

CoverageMask coverageMask(const Path& path, cairo_antialias_t antialias) {
    if (path.elements.empty() && path.outlines.empty())
        return CoverageMask{};
    // Reusing one string per thread saves an allocation on most lookups and needs no lock;
    // describe overwrites it completely.
    thread_local std::string key;
    describe(key, path, antialias);
    KeptStore& store = KeptStore::instance();
    if (const auto kept = store.find<Kept>(KeptStore::Kind::coverage, key))
        return handOut(kept);
    // Rendered outside the store's lock: another thread may render the same mask meanwhile, and
    // the first one kept wins.
    auto made = std::make_shared<Kept>(render(path, antialias));
    // Nothing is stored for a failure, so the same path is tried again on the next call.
    if (!made->surface)
        return CoverageMask{};
    // Worked out before `made` is moved away on the next line. The key and the record count
    // towards the size along with the pixels.
    const std::size_t bytes = made->bytes + key.size() + sizeof(Kept);
    return handOut(store.keep<Kept>(KeptStore::Kind::coverage, key, std::move(made), bytes));
}

std::size_t keptCoverageMasks() {
    return KeptStore::instance().entries(KeptStore::Kind::coverage);
}

} // namespace zel::platform
