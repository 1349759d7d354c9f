// What a view draws is what its window shows, read back from the server: whole, after a
// change of a few pixels or bands, after the server's copy was lost, at a new size; through
// shared memory and through the socket (ZTV_X11_NO_SHM).
#include "X11Fixture.h"
#include "zel/platform/Color.h"
#include "zel/platform/Context.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace zel::platform;

namespace {

struct Box {
    int x, y, width, height;
    std::uint32_t rgb;
};

// Opaque rectangles of whole pixels over a background: what the window must show is known
// pixel for pixel.
struct Scene {
    std::uint32_t background = 0x336699;
    std::vector<Box> boxes;

    void draw(Context* ctx, int width, int height) const {
        fill(ctx, Box{0, 0, width, height, background});
        for (const Box& b : boxes)
            fill(ctx, b);
    }
    std::vector<std::uint32_t> expected(int width, int height) const {
        std::vector<std::uint32_t> pixels(std::size_t(width) * height, background);
        for (const Box& b : boxes)
            for (int y = b.y; y < b.y + b.height && y < height; ++y)
                for (int x = b.x; x < b.x + b.width && x < width; ++x)
                    pixels[std::size_t(y) * width + x] = b.rgb;
        return pixels;
    }
    static void fill(Context* ctx, const Box& b) {
        const double rgba[4] = {((b.rgb >> 16) & 0xFF) / 255.0, ((b.rgb >> 8) & 0xFF) / 255.0,
                                (b.rgb & 0xFF) / 255.0, 1};
        ColorSpace* space = createDeviceRGBColorSpace();
        Color* colour = createColor(space, rgba);
        setFillColor(ctx, colour);
        fillRect(ctx, Rect{{double(b.x), double(b.y)}, {double(b.width), double(b.height)}});
        release(colour);
        release(space);
    }
};

// A staircase from the top-left corner to the bottom-right one, `shift` pixels to the right.
std::vector<Box> slant(int shift) {
    std::vector<Box> steps;
    for (int i = 0; i < 20; ++i)
        steps.push_back(Box{i * 5 + shift, i * 4, 3, 4, 0xE0E0E0});
    return steps;
}

// The modes of the System V segments this process created, from /proc/sysvipc/shm (a segment
// is listed until it is removed and detached everywhere).
std::vector<unsigned> ownSegments() {
    std::vector<unsigned> modes;
    std::ifstream table("/proc/sysvipc/shm");
    std::string header;
    std::getline(table, header);
    long key = 0, id = 0, size = 0, creator = 0;
    std::string mode, rest;
    while (table >> key >> id >> mode >> size >> creator && std::getline(table, rest))
        if (creator == getpid())
            modes.push_back(static_cast<unsigned>(std::stoul(mode, nullptr, 8)));
    return modes;
}

// Empty when the pictures are equal, else how many pixels differ and the first of them.
std::string difference(const std::vector<std::uint32_t>& shown,
                       const std::vector<std::uint32_t>& expected, int width) {
    if (shown.size() != expected.size())
        return "read back " + std::to_string(shown.size()) + " pixels, expected " +
               std::to_string(expected.size());
    std::size_t count = 0, first = 0;
    for (std::size_t i = shown.size(); i-- > 0;)
        if (shown[i] != expected[i]) {
            ++count;
            first = i;
        }
    if (!count)
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, first at (%zu, %zu): %06X for %06X", count,
                  first % width, first / width, shown[first], expected[first]);
    return text;
}

class X11FrameUploadTest : public X11ServiceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (GetParam())
            unsetenv("ZTV_X11_NO_SHM");
        else
            setenv("ZTV_X11_NO_SHM", "1", 1);
        X11ServiceTest::SetUp();
        delegate.onDraw = [this](Context* ctx) {
            const Rect b = service->bounds(view);
            scene.draw(ctx, int(b.size.width), int(b.size.height));
        };
        repaint();
    }
    void TearDown() override {
        X11ServiceTest::TearDown();
        unsetenv("ZTV_X11_NO_SHM");
    }

    // Drawn, sent and handled by the server.
    void repaint() {
        const int draws = delegate.draws;
        service->setNeedsDisplay(view);
        ASSERT_TRUE(loop.runUntil([&] { return delegate.draws > draws; }));
        settle();
    }
    // How the window differs from the scene; empty when it shows it.
    std::string mismatch() {
        const Rect b = service->bounds(view);
        const int width = int(b.size.width), height = int(b.size.height);
        return difference(input.pixels(service->windowId(view), 0, 0, width, height),
                          scene.expected(width, height), width);
    }
    // Paints over the view's window behind the service's back, as a lost copy would look.
    void scribble() {
        const xcb_gcontext_t gc = xcb_generate_id(host);
        const std::uint32_t magenta = 0xFF00FF;
        xcb_create_gc(host, gc, service->windowId(view), XCB_GC_FOREGROUND, &magenta);
        const xcb_rectangle_t all{0, 0, 100, 80};
        xcb_poly_fill_rectangle(host, service->windowId(view), gc, 1, &all);
        xcb_free_gc(host, gc);
        input.sync();
    }

    Scene scene;
};

// Scenes one after the other, each changing a few pixels or bands of the one before.
struct Step {
    const char* what;
    std::vector<Box> boxes;
};
std::vector<Step> changes() {
    return {
        {"a box inside", {{20, 15, 30, 20, 0xFFCC00}}},
        {"the top-left pixel", {{20, 15, 30, 20, 0xFFCC00}, {0, 0, 1, 1, 0x00FF00}}},
        {"the bottom-right pixel", {{20, 15, 30, 20, 0xFFCC00}, {99, 79, 1, 1, 0xFF0000}}},
        {"a small band moved", {{40, 15, 6, 20, 0xFFCC00}}},
        {"two bands apart",
         {{40, 15, 6, 20, 0xFFCC00}, {3, 2, 2, 1, 0x0000FF}, {90, 70, 5, 9, 0x00FFFF}}},
        {"a whole row", {{0, 40, 100, 1, 0xFFFFFF}}},
        {"the left and right columns", {{0, 0, 1, 80, 0x102030}, {99, 0, 1, 80, 0x302010}}},
        {"a slanted line", slant(0)},
        {"the slanted line moved", slant(3)},
        {"back to the background", {}},
    };
}

TEST_P(X11FrameUploadTest, ChangedPixelsAndBandsReachTheWindow) {
    EXPECT_EQ(mismatch(), "") << "the first, whole frame";
    for (const Step& step : changes()) {
        scene.boxes = step.boxes;
        repaint();
        EXPECT_EQ(mismatch(), "") << step.what;
    }
}

// An opaque view that copies a kept picture of its scene, as the editor copies its frame: the
// copy names the rows it changed and only those are compared, and every change still shows.
TEST_P(X11FrameUploadTest, AViewCopyingAKeptPictureShowsEveryChange) {
    delegate.opaque = true;
    Context* kept = nullptr;
    delegate.onDraw = [&](Context* ctx) {
        const Rect b = service->bounds(view);
        const int w = int(b.size.width), h = int(b.size.height);
        if (!kept)
            kept = createBitmapContext(nullptr, w, h, 0, BitmapLayout::alphaFirstLittleEndian);
        saveGState(kept);
        translateCTM(kept, 0, h);
        scaleCTM(kept, 1, -1);
        scene.draw(kept, w, h);
        restoreGState(kept);
        saveGState(ctx);
        translateCTM(ctx, 0, h);
        scaleCTM(ctx, 1, -1);
        setBlendMode(ctx, BlendMode::copy);
        drawBitmap(ctx, Rect{{0, 0}, {double(w), double(h)}}, kept);
        restoreGState(ctx);
    };
    repaint();
    EXPECT_EQ(mismatch(), "") << "the first copy";
    for (const Step& step : changes()) {
        scene.boxes = step.boxes;
        repaint();
        EXPECT_EQ(mismatch(), "") << step.what;
        repaint(); // nothing changed
        EXPECT_EQ(mismatch(), "") << step.what << ", copied again";
    }
    delegate.onDraw = {};
    release(kept);
}

// Each of these may lose what the server showed; the frame is sent whole again although it
// did not change.
enum class Loss { expose, remap, newParent };

class X11FrameLossTest : public X11FrameUploadTest {
protected:
    void lose(Loss loss) {
        const int draws = delegate.draws;
        switch (loss) {
        case Loss::expose: {
            xcb_expose_event_t e{};
            e.response_type = XCB_EXPOSE;
            e.window = service->windowId(view);
            e.width = 100;
            e.height = 80;
            xcb_send_event(host, 0, e.window, XCB_EVENT_MASK_EXPOSURE,
                           reinterpret_cast<const char*>(&e));
            break;
        }
        case Loss::remap:
            xcb_unmap_window(host, hostWindow);
            xcb_map_window(host, hostWindow);
            break;
        case Loss::newParent:
            other = xcb_generate_id(host);
            xcb_create_window(host, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 300, 200, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(host, other);
            xcb_reparent_window(host, hostWindow, other, 0, 0);
            break;
        }
        xcb_flush(host);
        ASSERT_TRUE(loop.runUntil([&] { return delegate.draws > draws; }));
        settle();
    }
    void TearDown() override {
        X11FrameUploadTest::TearDown();
        if (other)
            xcb_destroy_window(host, other);
        xcb_flush(host);
    }

    xcb_window_t other = 0;
};

TEST_P(X11FrameLossTest, TheWholeFrameIsSentAgain) {
    scene.boxes = {{20, 15, 30, 20, 0xFFCC00}};
    repaint();
    for (Loss loss : {Loss::expose, Loss::remap, Loss::newParent}) {
        scribble();
        ASSERT_EQ(input.pixel(service->windowId(view), 50, 50), 0xFF00FFu);
        lose(loss);
        EXPECT_EQ(mismatch(), "") << "after loss " << int(loss);
    }
}

TEST_P(X11FrameUploadTest, AResizedViewIsSentWholeAtItsNewSize) {
    scene.boxes = {{90, 60, 40, 30, 0xFFCC00}};
    for (const Rect frame : {Rect{{10, 10}, {150, 100}}, Rect{{10, 10}, {60, 50}}}) {
        service->setFrame(view, frame);
        repaint();
        EXPECT_EQ(mismatch(), "") << frame.size.width << " by " << frame.size.height;
    }
}

// A view that is not opaque finds its frame cleared to black before it draws; an opaque one
// draws over what it drew last, so what a draw leaves out still shows the last paint.
TEST_P(X11FrameUploadTest, OnlyAnOpaqueViewDrawsOverItsLastFrame) {
    const Box part{0, 0, 40, 30, 0xFFCC00};
    for (const bool opaque : {false, true}) {
        delegate.opaque = opaque;
        repaint(); // the whole scene
        const Scene whole = scene;
        delegate.onDraw = [&](Context* ctx) {
            Scene::fill(ctx, part);
        };
        repaint();
        scene.background = opaque ? whole.background : 0;
        scene.boxes = {part};
        EXPECT_EQ(mismatch(), "") << (opaque ? "opaque" : "not opaque");
        scene = whole;
        delegate.onDraw = [this](Context* ctx) {
            const Rect b = service->bounds(view);
            scene.draw(ctx, int(b.size.width), int(b.size.height));
        };
    }
}

// Shared memory is used when allowed; its segments are marked for removal while in use (a
// crash leaves none behind) and are gone with the view.
TEST_P(X11FrameUploadTest, SharedSegmentsAreRemovedAndGoWithTheView) {
    const std::vector<unsigned> modes = ownSegments();
    EXPECT_EQ(modes.empty(), !GetParam());
    for (unsigned mode : modes)
        EXPECT_TRUE(mode & SHM_DEST) << std::oct << mode;
    service->release(view);
    view = nullptr;
    EXPECT_TRUE(loop.runUntil([] { return ownSegments().empty(); }, 2));
}

std::string pathName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "SharedMemory" : "Socket";
}

INSTANTIATE_TEST_SUITE_P(Upload, X11FrameUploadTest, ::testing::Bool(), pathName);
INSTANTIATE_TEST_SUITE_P(Upload, X11FrameLossTest, ::testing::Bool(), pathName);

} // namespace
