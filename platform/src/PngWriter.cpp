/*
 * Writes PNG files through cairo, from an image's surface or from a bitmap context by way of a
 * temporary image.
 */
#include "zel/platform/PngWriter.h"

#include "ImageRecord.h"
#include "zel/platform/Context.h"

#include <cairo.h>

namespace zel::platform {

bool writePng(const Image* image, const std::string& path) {
    if (!image || !image->surface)
        return false;
    return cairo_surface_write_to_png(image->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// When no image comes of the context, the overload above turns the null into false.
bool writePng(Context* bitmap, const std::string& path) {
    Image* image = createImage(bitmap);
    const bool written = writePng(image, path);
    release(image);
    return written;
}

} // namespace zel::platform
