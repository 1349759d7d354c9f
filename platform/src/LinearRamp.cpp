#include "LinearRamp.h"
#include "KeptStore.h"
#include "PixelMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform {

namespace {

std::uint32_t premultiplied(const double rgba[4]) {
    const double a = std::clamp(rgba[3], 0.0, 1.0);
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
    };
    return channel(a) << 24 | channel(rgba[0] * a) << 16 | channel(rgba[1] * a) << 8 |
           channel(rgba[2] * a);
}

// The straight colour at t, the end stops' colours beyond them.
void colourAt(const std::vector<GradientStop>& stops, double t, double out[4]) {
    if (t <= stops.front().offset) {
        std::copy(stops.front().rgba, stops.front().rgba + 4, out);
        return;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const GradientStop& l = stops[i - 1];
        const GradientStop& r = stops[i];
        if (t <= r.offset) {
            const double span = r.offset - l.offset;
            const double f = span > 0 ? (t - l.offset) / span : 1.0;
            for (int c = 0; c < 4; ++c)
                out[c] = l.rgba[c] + (r.rgba[c] - l.rgba[c]) * f;
            return;
        }
    }
    std::copy(stops.back().rgba, stops.back().rgba + 4, out);
}

// What decides a table: its size and the stops.
std::string tableKey(const std::vector<GradientStop>& stops, int size) {
    std::string key(reinterpret_cast<const char*>(&size), sizeof size);
    for (const GradientStop& s : stops) {
        key.append(reinterpret_cast<const char*>(&s.offset), sizeof s.offset);
        key.append(reinterpret_cast<const char*>(s.rgba), sizeof s.rgba);
    }
    return key;
}

// The colours at `size` evenly spaced points from t = 0 to 1, kept by `key`.
std::shared_ptr<const std::vector<std::uint32_t>>
sharedTable(const std::vector<GradientStop>& stops, int size, const std::string& key) {
    KeptStore& store = KeptStore::instance();
    using Table = std::vector<std::uint32_t>;
    if (auto kept = store.find<Table>(KeptStore::Kind::rampTable, key))
        return kept;
    auto table = std::make_shared<Table>(size);
    for (int i = 0; i < size; ++i) {
        double rgba[4];
        colourAt(stops, static_cast<double>(i) / (size - 1), rgba);
        (*table)[i] = premultiplied(rgba);
    }
    const std::size_t bytes = sizeof(Table) + table->size() * sizeof(std::uint32_t) + key.size();
    return store.keep<Table>(KeptStore::Kind::rampTable, key, std::move(table), bytes);
}

} // namespace

namespace {

double pixelsAlong(const RampPlane& plane) {
    const double perPixel = std::hypot(plane.a, plane.b);
    return perPixel > 0 ? 1.0 / perPixel : 1.0;
}

} // namespace

LinearRamp::LinearRamp(const Gradient& gradient, bool before, bool after, const RampPlane& plane)
    : LinearRamp(gradient, before, after, pixelsAlong(plane)) {
    plane_ = plane;
}

LinearRamp::LinearRamp(const Gradient& gradient, bool before, bool after, double pixelsAlong) {
    const std::vector<GradientStop>& stops = gradient.stops;
    if (stops.empty())
        return;
    // Opaque everywhere: pixels without alpha, which compositing copies instead of blending.
    opaque_ = before && after;
    for (const GradientStop& s : stops)
        opaque_ = opaque_ && s.rgba[3] >= 1.0;
    // A table of the ramp with at least two entries per device pixel along it: neighbouring
    // pixels never fall further apart than half a table step.
    const int size = static_cast<int>(std::clamp(std::ceil(2 * pixelsAlong) + 1, 64.0, 4096.0));
    tableKey_ = tableKey(stops, size);
    table_ = sharedTable(stops, size, tableKey_);
    double ends[4];
    colourAt(stops, 0.0, ends);
    first_ = before ? premultiplied(ends) : 0;
    colourAt(stops, 1.0, ends);
    last_ = after ? premultiplied(ends) : 0;
    // With one end extended and the other not, nothing shows past the last stop on the open
    // side, as if a transparent stop stood there.
    firstOffset_ = !before && after ? std::max(0.0, stops.front().offset) : 0.0;
    lastOffset_ = before && !after ? std::min(1.0, stops.back().offset) : 1.0;
}

void LinearRamp::describe(std::string& key) const {
    key += tableKey_;
    for (double v :
         {plane_.a, plane_.b, plane_.c, firstOffset_, lastOffset_, static_cast<double>(first_),
          static_cast<double>(last_), static_cast<double>(opaque_)})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::uint32_t LinearRamp::at(double t) const {
    if (!table_)
        return 0;
    const std::vector<std::uint32_t>& table = *table_;
    const double scale = static_cast<double>(table.size() - 1);
    const double u = t * scale;
    if (std::isnan(u))
        return 0;
    if (u < 0)
        return first_;
    if (u > scale)
        return last_;
    if (u < firstOffset_ * scale || u > lastOffset_ * scale)
        return 0;
    return table[static_cast<std::size_t>(u + 0.5)];
}

void LinearRamp::write(int left, int top, int width, int height, unsigned char* data,
                       std::size_t stride) const {
    if (!table_)
        return;
    const std::vector<std::uint32_t>& entries = *table_;
    const int size = static_cast<int>(entries.size());
    // t in 16.16 fixed point along the table, stepped per pixel; the ends are whole steps.
    const double scale = size - 1;
    const double lo = firstOffset_ * scale, hi = lastOffset_ * scale;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        const double t0 = (plane_.a * (left + 0.5) + plane_.b * (top + y + 0.5) + plane_.c) * scale;
        const double step = plane_.a * scale;
        if (t0 >= lo && t0 <= hi && t0 + step * (width - 1) >= lo &&
            t0 + step * (width - 1) <= hi) {
            // The whole row inside the ramp (the usual case): a plain table walk.
            std::int64_t fixed = static_cast<std::int64_t>(t0 * 65536.0 + 32768.0);
            const std::int64_t delta = static_cast<std::int64_t>(step * 65536.0);
            const std::int64_t end = fixed + delta * (width - 1);
            if (std::min(fixed, end) >= 0 && std::max(fixed, end) >> 16 < size) {
                // The walk is monotonic: both ends inside the table, so is every step.
                const std::uint32_t* table = entries.data();
                for (int x = 0; x < width; ++x, fixed += delta)
                    row[x] = table[fixed >> 16];
            } else {
                for (int x = 0; x < width; ++x, fixed += delta)
                    row[x] = entries[std::clamp<std::int64_t>(fixed >> 16, 0, size - 1)];
            }
            continue;
        }
        double t = t0;
        for (int x = 0; x < width; ++x, t += step) {
            if (t < 0)
                row[x] = first_;
            else if (t > scale)
                row[x] = last_;
            else if (t < lo || t > hi)
                row[x] = 0;
            else
                row[x] = entries[static_cast<int>(t + 0.5)];
        }
    }
}

cairo_surface_t* renderLinearRamp(const LinearRamp& ramp, int left, int top, int width,
                                  int height) {
    // Every pixel is written below.
    cairo_surface_t* surface = createPixelSurface(
        ramp.opaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height, false);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    ramp.write(left, top, width, height, cairo_image_surface_get_data(surface),
               static_cast<std::size_t>(cairo_image_surface_get_stride(surface)));
    cairo_surface_mark_dirty(surface);
    cairo_surface_set_device_offset(surface, -left, -top);
    return surface;
}

} // namespace zel::platform
