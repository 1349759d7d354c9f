#include "KeptPixels.h"

#include "PixelMemory.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace zel::platform {

namespace {

// A panel's gradients at a HiDPI scale take about 2 MB, its background as much again (3.6 MB at
// 1.5): a quarter of the bound, the largest kept.
constexpr std::size_t kMaxBytes = 16u << 20;

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

struct Kept {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<cairo_surface_t, SurfaceRelease>> surfaces;
    std::size_t bytes = 0;
};

Kept& kept() {
    static auto* k = new Kept(); // reachable for the whole process
    return *k;
}

std::size_t bytesOf(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

cairo_surface_t* handOut(cairo_surface_t* kept) {
    cairo_surface_t* view = createSurfaceView(kept);
    if (cairo_surface_status(view) == CAIRO_STATUS_SUCCESS)
        return view;
    cairo_surface_destroy(view);
    return nullptr;
}

} // namespace

cairo_surface_t* keptPixels(const std::string& key,
                            const std::function<cairo_surface_t*()>& render) {
    Kept& k = kept();
    {
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (auto it = k.surfaces.find(key); it != k.surfaces.end())
            return handOut(it->second.get());
    }
    cairo_surface_t* made = render();
    if (!made || cairo_surface_get_type(made) != CAIRO_SURFACE_TYPE_IMAGE)
        return made;
    const std::size_t bytes = bytesOf(made);
    if (!keepable(bytes))
        return made; // would crowd out the others
    const std::lock_guard<std::mutex> lock(k.mutex);
    if (k.bytes + bytes > kMaxBytes) {
        k.surfaces.clear(); // surfaces in use live on with their users
        k.bytes = 0;
    }
    auto [at, inserted] = k.surfaces.emplace(key, nullptr);
    if (inserted) {
        at->second.reset(made);
        k.bytes += bytes;
        return handOut(made);
    }
    cairo_surface_destroy(made); // another thread kept the same pixels meanwhile
    return handOut(at->second.get());
}

bool keepable(std::size_t bytes) {
    return bytes <= kMaxBytes / 4;
}

std::size_t keptPixelBytes() {
    Kept& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    return k.bytes;
}

} // namespace zel::platform
