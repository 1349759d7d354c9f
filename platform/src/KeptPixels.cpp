#include "KeptPixels.h"

#include "CairoHandle.h"
#include "KeptStore.h"
#include "PixelMemory.h"

#include <memory>

namespace zel::platform {

namespace {

std::size_t bytesOf(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

cairo_surface_t* handOut(const std::shared_ptr<const SurfaceHandle>& kept) {
    return createSurfaceView(kept->get(), kept);
}

} // namespace

cairo_surface_t* keptPixels(const std::string& key,
                            const std::function<cairo_surface_t*()>& render) {
    KeptStore& store = KeptStore::instance();
    if (const auto kept = store.find<SurfaceHandle>(KeptStore::Kind::pixels, key))
        return handOut(kept);
    cairo_surface_t* made = render();
    if (!made || cairo_surface_get_type(made) != CAIRO_SURFACE_TYPE_IMAGE)
        return made;
    const std::size_t bytes = bytesOf(made) + key.size() + sizeof(SurfaceHandle);
    if (!KeptStore::keepable(bytes))
        return made; // would crowd out the others
    // Destroyed with the last of its users once the store lets go of it; flushed here, as its
    // users only read it.
    cairo_surface_flush(made);
    const auto kept = store.keep<SurfaceHandle>(KeptStore::Kind::pixels, key,
                                                std::make_shared<SurfaceHandle>(made), bytes);
    return handOut(kept); // perhaps another thread's, kept meanwhile
}

void putBox(std::string& key, char kind, const PixelBox& box) {
    key += kind;
    for (int v : {box.left, box.top, box.right, box.bottom})
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace zel::platform
