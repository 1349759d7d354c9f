/*
 * Exercises GDI-style device contexts, DIB sections, object selection, BitBlt and painting, and
 * judges them by sizes, returned pointers and raw pixel bytes. The usual path is a header from
 * info, a bitmap from CreateDIBSection, SelectObject to make ZelContext yield that bitmap's
 * drawing context, fill to draw, and bytesAt to read the memory back. The scale of a DC has to be
 * set before its bitmap is created, because creation fixes the pixel size. A selected bitmap is
 * swapped out of its DC before it is deleted.
 */
#include "WindowFixture.h"

#include "zel/platform/Color.h"
#include "zel/platform/Context.h"
#include "zel/platform/Image.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace zel::platform;

namespace {

// Value-initialisation leaves the unset header fields at zero, which for biCompression means
// BI_RGB. The sign of height is passed on as given, so callers can ask for either row direction.
BITMAPINFO info(int width, int height) {
    BITMAPINFO i{};
    i.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    i.bmiHeader.biWidth = width;
    i.bmiHeader.biHeight = height;
    i.bmiHeader.biPlanes = 1;
    i.bmiHeader.biBitCount = 32;
    return i;
}

// The rectangle is in logical units: at scale 2 a 1 x 1 rectangle covers 2 x 2 pixels. Alpha is
// fixed at 1, so a fill replaces what lies below it. The color and its space belong to this call
// and are released once the fill is done.
void fill(zel::platform::Context* context, Rect rect, double r, double g, double b) {
    ColorSpace* space = createDeviceRGBColorSpace();
    const double c[4] = {r, g, b, 1};
    Color* color = createColor(space, c);
    setFillColor(context, color);
    fillRect(context, rect);
    release(color);
    release(space);
}

// B, G, R, A of a pixel in a bitmap's memory, top row first.
std::array<std::uint8_t, 4> bytesAt(const ZelObject* bitmap, int x, int y) {
    // x and y are device pixels and are not range-checked, so they must lie inside the bitmap. The
    // sum assumes rows without padding: in an 8 pixel wide bitmap, (7, 5) starts at byte (5 * 8 +
    // 7) * 4 = 188.
    const auto* p = static_cast<const std::uint8_t*>(bitmap->bits) + (y * bitmap->width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

using Bytes = std::array<std::uint8_t, 4>;
// The bytes run blue, green, red, alpha, so full red sits in the third byte.
const Bytes kRed{0x00, 0x00, 0xFF, 0xFF};
const Bytes kBlue{0xFF, 0x00, 0x00, 0xFF};

TEST(DeviceContext, DibSizesFollowTheScaleRoundingAndLimits) {
    // Sizes are the magnitude times the scale, halves rounding up, and at least 1: 3 at 1.5 is 4.5
    // and gives 5, 1 at 1.5 gives 2, and 1 at 0.4 is raised to 1. A negative height counts by its
    // magnitude, while a negative width such as -7 collapses to 1.
    const struct {
        int width, height;
        double scale;
        int pixelsWide, pixelsHigh;
    } cases[] = {
        {100, -50, 2.0, 200, 100}, {100, 50, 2.0, 200, 100}, {3, 1, 1.5, 5, 2},
        {0, 4, 1.0, 1, 4},         {-7, 0, 1.0, 1, 1},       {1, 1, 0.4, 1, 1},
    };
    for (const auto& c : cases) {
        ZelDC* dc = CreateCompatibleDC(nullptr);
        // Must come before CreateDIBSection, which reads the scale when it sizes the bitmap.
        dc->scale = c.scale;
        void* bits = nullptr;
        const BITMAPINFO i = info(c.width, c.height);
        ZelObject* bitmap = CreateDIBSection(dc, &i, 0, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(bitmap->width, c.pixelsWide);
        EXPECT_EQ(bitmap->height, c.pixelsHigh);
        EXPECT_EQ(bits, bitmap->bits);
        // Rows are packed with no padding; bytesAt depends on this.
        EXPECT_EQ(bitmapBytesPerRow(bitmap->context), static_cast<std::size_t>(c.pixelsWide) * 4);
        const auto* b = static_cast<const std::uint8_t*>(bits);
        // A new bitmap starts as transparent black, which is why later tests compare untouched
        // pixels with four zeros.
        EXPECT_TRUE(std::all_of(b, b + c.pixelsWide * c.pixelsHigh * 4,
                                [](std::uint8_t v) { return v == 0; }));
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST(DeviceContext, DibsPastThirtyTwoBitsOfPixelsAreRefusedWithBitsUntouched) {
    ZelDC* dc = CreateCompatibleDC(nullptr);
    // Only compared, never dereferenced; any write to the out parameter would replace it.
    void* const sentinel = reinterpret_cast<void*>(0x1234);
    const struct {
        int width, height;
        double scale;
    } cases[] = {{70000, 70000, 1.0}, {40000, -40000, 2.0}, {0x7FFFFFFF, 1, 4.0}};
    // The limit applies to scaled pixels: 70000 x 70000 is 4.9 billion, above 2^32 (about 4.29
    // billion), and 40000 at scale 2 gives 80000 x 80000, or 6.4 billion. In the last case the
    // scaled width alone no longer fits a 32-bit int.
    for (const auto& c : cases) {
        dc->scale = c.scale;
        void* bits = sentinel;
        const BITMAPINFO i = info(c.width, c.height);
        EXPECT_EQ(CreateDIBSection(dc, &i, 0, &bits, nullptr, 0), nullptr) << c.width;
        EXPECT_EQ(bits, sentinel);
    }
    void* bits = sentinel;
    const BITMAPINFO i = info(4, 4);
    // A 4 x 4 bitmap is well within the limit even at the scale of 4 left by the loop, so these
    // two refusals come from the null arguments.
    EXPECT_EQ(CreateDIBSection(nullptr, &i, 0, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(dc, nullptr, 0, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, sentinel);
    DeleteDC(dc);
}

TEST(DeviceContext, DrawingLandsTopRowFirstInBgraOrderAtTheScale) {
    for (double scale : {1.0, 2.0}) {
        ZelDC* dc = CreateCompatibleDC(nullptr);
        dc->scale = scale;
        const BITMAPINFO i = info(4, 3);
        // The bits out parameter is optional; the pixels are reached through the bitmap itself.
        ZelObject* bitmap = CreateDIBSection(dc, &i, 0, nullptr, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        fill(bitmap->context, Rect{{0, 0}, {1, 1}}, 1, 0, 0); // logical top-left
        fill(bitmap->context, Rect{{3, 2}, {1, 1}}, 0, 0, 1); // logical bottom-right
        EXPECT_EQ(bytesAt(bitmap, 0, 0), kRed);
        // Pixels per logical unit. At scale 2 the bitmap is 8 x 6: red covers x 0 to 1, so (2, 0)
        // is still clear, and blue covers x 6 to 7, so (5, 5) is still clear.
        const int s = static_cast<int>(scale);
        EXPECT_EQ(bytesAt(bitmap, s - 1, s - 1), kRed);
        EXPECT_EQ(bytesAt(bitmap, s, 0), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(bytesAt(bitmap, bitmap->width - 1, bitmap->height - 1), kBlue);
        EXPECT_EQ(bytesAt(bitmap, bitmap->width - 1 - s, bitmap->height - 1), (Bytes{0, 0, 0, 0}));
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST(DeviceContext, SelectingObjectsGivesAndTakesTheDrawingContext) {
    ZelDC* dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(dc->scale, 1.0);
    EXPECT_TRUE(dc->memory);
    EXPECT_EQ(ZelContext(dc), nullptr);
    const BITMAPINFO i = info(8, 8);
    ZelObject* bitmap = CreateDIBSection(dc, &i, 0, nullptr, nullptr, 0);
    // SelectObject returns what was selected before, and a new memory DC starts with the stock
    // bitmap, which offers no drawing context.
    EXPECT_EQ(SelectObject(dc, bitmap), &stockBitmap);
    EXPECT_EQ(ZelContext(dc), bitmap->context);
    EXPECT_EQ(SelectObject(dc, &stockBitmap), bitmap);
    EXPECT_EQ(ZelContext(dc), nullptr);

    ZelObject* brush = CreateSolidBrush(0x0000FF);
    ZelObject* font = CreateFontW(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Segoe UI");
    ASSERT_NE(brush, font);
    EXPECT_EQ(brush->bits, nullptr);
    EXPECT_EQ(font->context, nullptr);
    SelectObject(dc, bitmap);
    // There is one slot for all kinds of object, unlike GDI, which keeps one per kind. Selecting a
    // brush therefore pushes out the bitmap and takes the drawing context with it.
    EXPECT_EQ(SelectObject(dc, brush), bitmap);
    EXPECT_EQ(ZelContext(dc), nullptr);
    // Takes the brush out of the DC before it is deleted below.
    SelectObject(dc, &stockBitmap);
    EXPECT_EQ(DeleteObject(brush), 1);
    EXPECT_EQ(DeleteObject(font), 1);
    EXPECT_EQ(DeleteObject(bitmap), 1);
    EXPECT_EQ(DeleteObject(nullptr), 1);
    EXPECT_EQ(DeleteDC(dc), 1);
    EXPECT_EQ(DeleteDC(nullptr), 1);
    EXPECT_EQ(ZelContext(nullptr), nullptr);

    // A compatible DC copies the scale of its parent; with a null parent it is 1.
    ZelDC parent{};
    parent.scale = 1.5;
    ZelDC* compatible = CreateCompatibleDC(&parent);
    EXPECT_EQ(compatible->scale, 1.5);
    DeleteDC(compatible);
}

TEST(DeviceContext, BitBltStretchesTheWholeSourceUpright) {
    ZelDC* src = CreateCompatibleDC(nullptr);
    const BITMAPINFO small = info(10, 10);
    ZelObject* srcBitmap = CreateDIBSection(src, &small, 0, nullptr, nullptr, 0);
    SelectObject(src, srcBitmap);
    fill(ZelContext(src), Rect{{0, 0}, {10, 5}}, 1, 0, 0); // top half red
    fill(ZelContext(src), Rect{{0, 5}, {10, 5}}, 0, 0, 1); // bottom half blue

    ZelDC* dst = CreateCompatibleDC(nullptr);
    const BITMAPINFO large = info(40, 40);
    ZelObject* dstBitmap = CreateDIBSection(dst, &large, 0, nullptr, nullptr, 0);
    SelectObject(dst, dstBitmap);
    // The source offset of (5, 5) has no effect: the whole 10 x 10 source is stretched to 20 x 20.
    // Its red and blue halves meet at y = 10 + 5 * 2 = 20, so row 18 is red and row 21 is blue.
    EXPECT_EQ(BitBlt(dst, 10, 10, 20, 20, src, 5, 5, 0xCC0020), 1);
    EXPECT_EQ(bytesAt(dstBitmap, 11, 11), kRed); // the source's top-left, despite xSrc 5
    EXPECT_EQ(bytesAt(dstBitmap, 28, 18), kRed);
    EXPECT_EQ(bytesAt(dstBitmap, 11, 21), kBlue);
    EXPECT_EQ(bytesAt(dstBitmap, 28, 28), kBlue);
    EXPECT_EQ(bytesAt(dstBitmap, 9, 9), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(bytesAt(dstBitmap, 30, 30), (Bytes{0, 0, 0, 0}));

    ZelDC* empty = CreateCompatibleDC(nullptr);
    // A DC without a bitmap of its own has no drawing context, so the copy fails whether it is
    // source or destination, just as it does for null.
    EXPECT_EQ(BitBlt(dst, 0, 0, 10, 10, empty, 0, 0, 0), 0);
    EXPECT_EQ(BitBlt(empty, 0, 0, 10, 10, src, 0, 0, 0), 0);
    EXPECT_EQ(BitBlt(dst, 0, 0, 10, 10, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(BitBlt(nullptr, 0, 0, 10, 10, src, 0, 0, 0), 0);
    // This pixel is inside the target of the failed calls, so a copy that went ahead would have
    // coloured it.
    EXPECT_EQ(bytesAt(dstBitmap, 0, 0), (Bytes{0, 0, 0, 0}));

    // SelectObject hands back the displaced bitmap, so one expression deselects and deletes it.
    // The third DC is left out because it holds only the stock bitmap.
    for (ZelDC* dc : {src, dst})
        DeleteObject(SelectObject(dc, &stockBitmap));
    for (ZelDC* dc : {src, dst, empty})
        DeleteDC(dc);
}

TEST_F(WindowTest, AWindowPaintsThroughAnOffscreenBitmapInTheClassicWay) {
    ZelWindow* w = make("W", nullptr, {{0, 0}, {20, 10}});
    onMessage = [&](const Message& m) {
        if (m.message != WM_PAINT)
            return;
        ZelDC* dc = BeginPaint(m.window, nullptr);
        // Made from the paint DC so that the offscreen bitmap takes on the window's scale.
        ZelDC* memory = CreateCompatibleDC(dc);
        const BITMAPINFO i = info(20, 10);
        ZelObject* bitmap = CreateDIBSection(memory, &i, 0, nullptr, nullptr, 0);
        ZelObject* old = SelectObject(memory, bitmap);
        fill(ZelContext(memory), Rect{{0, 0}, {20, 10}}, 0, 0, 1);
        // Drawn after the blue, so it covers the left half and leaves blue from x = 10 on.
        fill(ZelContext(memory), Rect{{0, 0}, {10, 10}}, 1, 0, 0);
        BitBlt(dc, 0, 0, 20, 10, memory, 0, 0, 0);
        // The bitmap has to leave the DC before it is deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(m.window, nullptr);
    };
    // Displaying the host is what delivers WM_PAINT and so runs the handler above.
    zel::platform::Image* image = service->display(host);
    ASSERT_NE(image, nullptr);
    // Row 5, found with the image's own stride rather than width * 4. Column 2 lies in the red
    // half and column 15 in the blue.
    const auto* row =
        static_cast<const std::uint8_t*>(imageData(image)) + 5 * imageBytesPerRow(image);
    EXPECT_EQ((Bytes{row[2 * 4], row[2 * 4 + 1], row[2 * 4 + 2], row[2 * 4 + 3]}), kRed);
    EXPECT_EQ((Bytes{row[15 * 4], row[15 * 4 + 1], row[15 * 4 + 2], row[15 * 4 + 3]}), kBlue);
    release(image);
    EXPECT_EQ(BeginPaint(nullptr, nullptr), nullptr);
    (void)w;
}

} // namespace
