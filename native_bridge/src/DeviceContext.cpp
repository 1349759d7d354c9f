/*
 * Gives the Win32-style paint calls platform drawing contexts to work on. BeginPaint hands out the
 * device context stored in the window, whose context the view's draw sets just for the length of
 * WM_PAINT. Off-screen work uses a memory device context, which can draw once a bitmap from
 * CreateDIBSection is selected into it; BitBlt then copies that bitmap to its destination.
 * Bitmaps, brushes and fonts are all ZelObject, released through DeleteObject.
 */
#include "zel/native_bridge/DeviceContext.h"

#include "WindowRegistry.h"
#include "zel/native_bridge/Window.h"
#include "zel/platform/Context.h"
#include "zel/platform/Image.h"

#include <cmath>
#include <cstdlib>

using namespace zel::native_bridge;

// Selected into every new memory device context, so the first SelectObject returns a non-null
// object to put back later. It is static, which is why DeleteObject must leave it alone.
ZelObject stockBitmap;

namespace {

// Logical units to pixels, rounded half away from zero; below 2 is 1.
std::int64_t pixels(double logical, double scale) {
    // A zero or negative size also ends up as 1, so a bitmap side is never empty; 10.4 at scale 2
    // gives 21.
    const std::int64_t n = roundHalfAway(logical * scale);
    return n < 2 ? 1 : n;
}

} // namespace

ZelDC* BeginPaint(ZelWindow* window, PAINTSTRUCT*) {
    // Points into the window itself, so it is valid only as long as the window lives and EndPaint
    // has nothing to release.
    return live(window) ? &window->dc : nullptr;
}

int EndPaint(ZelWindow*, PAINTSTRUCT*) {
    return 1;
}

zel::platform::Context* ZelContext(ZelDC* dc) {
    return dc ? dc->context : nullptr;
}

ZelDC* CreateCompatibleDC(ZelDC* dc) {
    auto* memory = new ZelDC();
    memory->scale = dc ? dc->scale : 1.0;
    memory->memory = true;
    memory->selectedObject = &stockBitmap;
    return memory;
}

int DeleteDC(ZelDC* dc) {
    delete dc;
    return 1;
}

ZelObject* CreateDIBSection(ZelDC* dc, const BITMAPINFO* info, unsigned, void** bitsOut, void*,
                            unsigned) {
    if (!dc || !info)
        return nullptr;
    // Sizes are logical and grow with the device context's scale: 100 by -50 at scale 2 makes 200
    // by 100 pixels. The sign of the height is dropped, and the cast to double before fabs keeps
    // INT32_MIN from overflowing.
    const std::int64_t width = pixels(info->bmiHeader.biWidth, dc->scale);
    const std::int64_t height =
        pixels(std::fabs(static_cast<double>(info->bmiHeader.biHeight)), dc->scale);
    // The pixel count must fit in 32 bits (and each side in a signed 32-bit field).
    if (width > INT32_MAX || height > INT32_MAX ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) >
            UINT32_MAX)
        return nullptr;
    const std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4;
    void* bits = std::calloc(static_cast<std::size_t>(height), bytesPerRow);
    if (!bits)
        return nullptr;
    zel::platform::Context* context = zel::platform::createBitmapContext(
        bits, static_cast<int>(width), static_cast<int>(height), bytesPerRow,
        zel::platform::BitmapLayout::alphaFirstLittleEndian);
    if (!context) {
        std::free(bits);
        return nullptr;
    }
    // Flips the y axis so that logical (0, 0) is the top left corner. With 100 pixel rows at scale
    // 2, logical y maps to 100 - 2y: 0 lands on 100 and 50 on 0.
    zel::platform::translateCTM(context, 0, static_cast<double>(height));
    zel::platform::scaleCTM(context, dc->scale, -dc->scale);
    // The object takes over both the pixels and the context; the pointer given out through bitsOut
    // is borrowed and dies in DeleteObject.
    auto* object = new ZelObject{bits, context, static_cast<std::int32_t>(width),
                                 static_cast<std::int32_t>(height)};
    if (bitsOut)
        *bitsOut = bits;
    return object;
}

ZelObject* SelectObject(ZelDC* dc, ZelObject* object) {
    if (!dc)
        return nullptr;
    // The device context only borrows the object's context. After null or the stock bitmap is
    // selected it has none, and BitBlt from or to it returns 0.
    ZelObject* previous = dc->selectedObject;
    dc->selectedObject = object;
    dc->context = object ? object->context : nullptr;
    return previous;
}

int DeleteObject(ZelObject* object) {
    if (!object || object == &stockBitmap)
        return 1;
    // The context draws into the pixel memory, so it goes before the memory is freed.
    if (object->context)
        zel::platform::release(object->context);
    std::free(object->bits);
    delete object;
    return 1;
}

int BitBlt(ZelDC* dst, int x, int y, int w, int h, ZelDC* src, int, int, unsigned) {
    if (!src || !src->context || !dst || !dst->context)
        return 0;
    // The source offset and raster operation are ignored: the whole source bitmap is stretched to
    // w by h.
    zel::platform::Image* image = zel::platform::createImage(src->context);
    if (!image)
        return 0;
    zel::platform::Context* context = dst->context;
    zel::platform::saveGState(context);
    // drawImage puts the image's bottom at y 0, so the origin moves to the lower edge and y is
    // flipped. With y 10 and h 50, image y 0 lands on 60 and 50 on 10.
    zel::platform::translateCTM(context, x, static_cast<double>(y) + h);
    zel::platform::scaleCTM(context, 1, -1);
    zel::platform::drawImage(context, zel::platform::Rect{{0, 0}, {double(w), double(h)}}, image);
    zel::platform::restoreGState(context);
    zel::platform::release(image);
    return 1;
}

ZelObject* CreateSolidBrush(unsigned) {
    return new ZelObject();
}

ZelObject* CreateFontW(int, int, int, int, int, unsigned, unsigned, unsigned, unsigned, unsigned,
                       unsigned, unsigned, unsigned, const wchar_t*) {
    return new ZelObject();
}
