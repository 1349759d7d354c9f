// A view's draw that only copies a bitmap in copy mode, pixel for pixel, writes only the rows
// that differ and knows them, so that the back end compares no other rows; any other drawing, or
// a copy that is not pixel for pixel, leaves them unknown and still draws what it should.
#include "ContextRecord.h"
#include "Pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace zel::platform;

namespace {

constexpr int kWidth = 20, kHeight = 10;

class ChangedRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cr = cairo_create(target);
        bitmap =
            createBitmapContext(nullptr, kWidth, kHeight, 0, BitmapLayout::alphaFirstLittleEndian);
        fillBitmap(0, kHeight, 0.2);
    }
    void TearDown() override {
        release(bitmap);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }

    // Rows [top, bottom) of the bitmap (row 0 its top) in an opaque grey.
    void fillBitmap(int top, int bottom, double grey) {
        setBlendMode(bitmap, BlendMode::copy);
        setFillRgba(bitmap, grey, grey, grey, 1);
        fillRect(bitmap, Rect{{0, double(kHeight - bottom)}, {kWidth, double(bottom - top)}});
    }

    // One paint: `before` on the fresh context, then the bitmap copied as an editor copies its
    // frame (y-up, copy mode, the whole view). Whether the changed rows are known, and which.
    bool paint(RowBand& rows, const std::function<void(Context*)>& before = {}) {
        cairo_save(cr); // each paint starts from the cairo context as given
        Context* ctx = createContextForCairo(cr, kWidth, kHeight);
        if (before)
            before(ctx);
        saveGState(ctx);
        translateCTM(ctx, 0, kHeight);
        scaleCTM(ctx, 1, -1);
        setBlendMode(ctx, BlendMode::copy);
        drawBitmap(ctx, Rect{{0, 0}, {kWidth, kHeight}}, bitmap);
        restoreGState(ctx);
        const bool known = knownChangedRows(ctx, rows);
        release(ctx);
        cairo_restore(cr);
        return known;
    }

    // Whether the target shows the bitmap in rows [top, bottom).
    bool shows(int top = 0, int bottom = kHeight) {
        cairo_surface_flush(target);
        const auto* t = cairo_image_surface_get_data(target);
        const auto* b = static_cast<const unsigned char*>(bitmapData(bitmap));
        const std::size_t stride = cairo_image_surface_get_stride(target);
        for (int y = top; y < bottom; ++y)
            if (std::memcmp(t + y * stride, b + y * bitmapBytesPerRow(bitmap), kWidth * 4) != 0)
                return false;
        return true;
    }

    cairo_surface_t* target = nullptr;
    cairo_t* cr = nullptr;
    Context* bitmap = nullptr;
};

TEST_F(ChangedRowsTest, ACopyWritesAndNamesOnlyTheRowsThatDiffer) {
    RowBand rows;
    ASSERT_TRUE(paint(rows));
    EXPECT_EQ(rows.top, 0); // over a transparent target, every row
    EXPECT_EQ(rows.bottom, kHeight);
    EXPECT_TRUE(shows());

    ASSERT_TRUE(paint(rows));
    EXPECT_TRUE(rows.empty()) << rows.top << " to " << rows.bottom;

    fillBitmap(3, 5, 0.7);
    fillBitmap(8, 9, 0.9);
    ASSERT_TRUE(paint(rows));
    EXPECT_EQ(rows.top, 3);
    EXPECT_EQ(rows.bottom, 9);
    EXPECT_TRUE(shows());
}

TEST_F(ChangedRowsTest, OtherDrawingOrCopiesNotPixelForPixelLeaveTheRowsUnknown) {
    RowBand rows;
    ASSERT_TRUE(paint(rows));
    const struct {
        const char* what;
        std::function<void(Context*)> before;
        bool showsBitmap; // a plain copy still lands whole
    } cases[] = {
        {"a fill first",
         [](Context* c) {
             fillRect(c, Rect{{0, 0}, {1, 1}});
         },
         true},
        {"a clip through a path",
         [](Context* c) {
             Path* p = createMutablePath();
             addRect(p, nullptr, Rect{{0, 0}, {kWidth, kHeight}});
             beginPath(c);
             addPath(c, p);
             clip(c);
             release(p);
         },
         true},
        {"moved by half a pixel", [](Context* c) { translateCTM(c, 0.5, 0); }, false},
        {"scaled", [](Context* c) { scaleCTM(c, 0.5, 0.5); }, false},
        {"clipped inside the copy",
         [](Context* c) {
             clipToRect(c, Rect{{0, 0}, {5, 5}});
         },
         false},
    };
    for (const auto& c : cases) {
        fillBitmap(0, kHeight, 0.4);
        ASSERT_TRUE(paint(rows)) << "the plain copy before " << c.what;
        fillBitmap(0, kHeight, 0.6);
        EXPECT_FALSE(paint(rows, c.before)) << c.what;
        EXPECT_EQ(shows(), c.showsBitmap) << c.what;
    }
}

// The clip a host's cairo context already has (a subview's frame) holds for the copy too.
TEST_F(ChangedRowsTest, ACopyKeepsToTheClipItWasGiven) {
    RowBand rows;
    ASSERT_TRUE(paint(rows));
    fillBitmap(0, kHeight, 0.8);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 2, kWidth, 3);
    cairo_clip(cr);
    EXPECT_FALSE(paint(rows));
    cairo_restore(cr);
    EXPECT_TRUE(shows(2, 5));
    EXPECT_FALSE(shows(0, 2));
    EXPECT_FALSE(shows(5, kHeight));
}

} // namespace
