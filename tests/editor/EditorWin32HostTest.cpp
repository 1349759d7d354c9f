// The editor in a host's top-level window under Wine: the built bundle loaded as a host loads
// it, the editor run by the test's message loop, the user's pointer posted to the window under
// it as the system would post it (Wine's synthetic input drops modifiers and adds moves, see the
// README), and the screen read back through the host window's DC.
#include "HostHarness.h"
#include "HostedEditorChecks.h"
#include "PanelPicture.h"
#include "RecordingHandler.h"
#include "Win32Host.h"

#include "Screenshot.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

constexpr double kScale = 0.75;
constexpr int kWidth = 390, kHeight = 573;
constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;

int px(double base, double scale = kScale) {
    return static_cast<int>(base * scale);
}

// The largest channel difference between the screen's pixels and a picture, and how many
// pixels differ at all.
struct Difference {
    long pixels = 0;
    int largest = 256; // no picture to compare with
};

Difference compare(const std::vector<std::uint32_t>& shot, const PanelPicture& picture) {
    Difference d;
    if (picture.rgba.size() != shot.size() * 4)
        return d;
    d.largest = 0;
    for (std::size_t i = 0; i < shot.size(); ++i) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(shot[i] >> (16 - 8 * c) & 0xFF) -
                                           int(picture.rgba[4 * i + std::size_t(c)])));
        d.pixels += most > 0;
        d.largest = std::max(d.largest, most);
    }
    return d;
}

// One plug-in instance, started, whose editor may be open in a host window of its own.
struct Instance {
    ~Instance() {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
        }
        if (window)
            DestroyWindow(window);
    }
    std::unique_ptr<trv::host::PluginInstance> plugin;
    IPtr<RecordingHandler> edits = owned(new RecordingHandler());
    IPtr<IPlugView> view;
    HWND window = nullptr;
};

class EditorInWin32Host : public ::testing::Test {
protected:
    void TearDown() override { pump(0.02); }

    std::unique_ptr<Instance> load() {
        auto instance = std::make_unique<Instance>();
        instance->plugin = startBundle(2, Vst::kSample64, kBlock, kRate);
        if (!instance->plugin)
            return nullptr;
        instance->plugin->controller()->setComponentHandler(instance->edits);
        return instance;
    }

    // Opens the editor in a new top-level window of the host at (x, y), as hosts do, and waits
    // for the panel.
    void open(Instance& i, int x, int y) {
        i.window = createHostWindow(x, y, kWidth, kHeight);
        ASSERT_NE(i.window, nullptr)
            << "no window: Wine needs a display (scripts/test.sh --windows)";
        i.view = owned(i.plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(i.view);
        ViewRect size{};
        ASSERT_EQ(i.view->getSize(&size), kResultOk);
        EXPECT_EQ(size.getWidth(), kWidth);
        EXPECT_EQ(size.getHeight(), kHeight);
        ASSERT_EQ(i.view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
        ASSERT_EQ(i.view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
        ASSERT_EQ(i.view->setFrame(host), kResultOk);
        ASSERT_EQ(i.view->attached(i.window, kPlatformTypeHWND), kResultOk);
        ASSERT_TRUE(runUntil([&] { return painted(i); })) << "no panel in the window";
    }

    void close(Instance& i) {
        EXPECT_EQ(i.view->removed(), kResultOk);
        i.view->setFrame(nullptr);
        i.view = nullptr;
        DestroyWindow(i.window);
        i.window = nullptr;
        pump(0.02);
    }

    std::uint32_t pixel(const Instance& i, double x, double y, double scale = kScale) {
        return windowPixel(i.window, px(x, scale), px(y, scale));
    }
    // The GR mode button, lit at the default meter mode.
    bool painted(const Instance& i) { return litCyan(pixel(i, 228, 338)); }

    bool ended(const Instance& i, Vst::ParamID id) {
        return runUntil([&] { return i.edits->ended(id); });
    }

    // The whole window against the committed picture of the panel's defaults at `scale`
    // (written on Linux): the same pixels within the picture test's tolerance.
    void expectThePicture(const Instance& i, int width, int height, const char* file,
                          const char* shotName) {
        const std::vector<std::uint32_t> shot = windowPixels(i.window, 0, 0, width, height);
        ASSERT_EQ(shot.size(), std::size_t(width) * std::size_t(height));
        const std::string path = ::testing::TempDir() + shotName;
        EXPECT_TRUE(writeScreenshot(shot, width, height, path)) << path;
        const PanelPicture expected = readPanelPng(std::string(ZTV_PANEL_FIXTURES_DIR "/") + file);
        ASSERT_EQ(expected.width, width) << file;
        ASSERT_EQ(expected.height, height) << file;
        const Difference d = compare(shot, expected);
        std::cout << file << " on the screen: " << d.pixels << " pixels differ, largest channel "
                  << "difference " << d.largest << " (" << path << ")\n";
        EXPECT_LE(d.largest, 1) << d.pixels << " pixels differ from " << file << " (" << path
                                << ")";
    }

    IPtr<Win32Host> host = owned(new Win32Host());
};

TEST_F(EditorInWin32Host, ShowsTheLinuxPanelInAChildOfTheHostWindow) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
    ASSERT_EQ(childWindowCount(e->window), 1);
    HWND editor = GetWindow(e->window, GW_CHILD);
    EXPECT_EQ(GetParent(editor), e->window);
    RECT r{};
    GetClientRect(editor, &r);
    EXPECT_EQ(r.right - r.left, kWidth);
    EXPECT_EQ(r.bottom - r.top, kHeight);
    expectThePicture(*e, kWidth, kHeight, "defaults-0.75.png", "editor_win32_host.png");
    close(*e);
}

// Drag, wheel and click arrive at the host as whole gestures with the values the X11 host sees;
// the host hands the performed values to the next block, and only then does the processor have
// them. A double click puts GAIN back to its default.
TEST_F(EditorInWin32Host, EditsReachTheProcessorThroughTheHost) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
    Vst::IEditController* controller = e->plugin->controller();
    const double gainBefore = controller->getParamNormalized(0);
    const std::uint32_t loFiBefore = pixel(*e, 70, 666);
    PostedInput pointer(e->window);

    const auto moves = [&] {
        return e->edits->performed(0).size();
    };
    pointer.press(px(420), px(472)); // GAIN, dragged up 32 units in four moves
    for (std::size_t step = 1; step <= 4; ++step) {
        pointer.moveTo(px(420), px(472 - 8.0 * step));
        ASSERT_TRUE(runUntil([&] { return moves() == step; })) << "move " << step;
    }
    pointer.release();
    ASSERT_TRUE(ended(*e, 0));
    pointer.wheel(px(398), px(666), -1); // MIX, one notch down
    ASSERT_TRUE(ended(*e, 5));
    pointer.click(px(100), px(666)); // LO-FI
    ASSERT_TRUE(ended(*e, 3));
    pump(0.1);

    expectGainMixAndLoFiEdits(*e->edits, controller, gainBefore);
    EXPECT_TRUE(runUntil([&] { return pixel(*e, 70, 666) != loFiBefore; }, 1)) << "LO-FI not lit";

    expectEditsReachTheProcessorThroughTheHost(*e->plugin, *e->edits, kRate, kBlock);

    // The system's double click on GAIN: its default again, in a gesture of its own.
    e->edits->calls.clear();
    pointer.moveTo(px(420), px(472));
    pointer.doubleClick();
    ASSERT_TRUE(runUntil([&] { return e->edits->log().size() >= 5; }));
    EXPECT_EQ(e->edits->log(),
              (std::vector<std::string>{"begin 0", "end 0", "begin 0", "perform 0", "end 0"}));
    EXPECT_EQ(controller->getParamNormalized(0), gainBefore);
    close(*e);
}

// Hosts hide the window the editor is in (an inactive tab) and show it again: the panel comes
// back, and the timer's repaints with it.
TEST_F(EditorInWin32Host, ThePanelComesBackWhenTheHostShowsItsWindowAgain) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
    ShowWindow(e->window, SW_HIDE);
    pump(0.1);
    EXPECT_FALSE(IsWindowVisible(GetWindow(e->window, GW_CHILD)));
    // What the screen shows there now is not the panel: the check below can fail.
    EXPECT_FALSE(painted(*e));
    ShowWindow(e->window, SW_SHOW);
    EXPECT_TRUE(runUntil([&] { return painted(*e); }, 1)) << "no panel";
    e->plugin->controller()->setParamNormalized(7, 0.0);
    EXPECT_TRUE(runUntil([&] { return litCyan(pixel(*e, 120, 338)); }, 1)) << "IN not lit";
    close(*e);
}

TEST_F(EditorInWin32Host, ClosingOneOfTwoEditorsLeavesTheOtherPaintingAndEditing) {
    auto a = load(), b = load();
    ASSERT_TRUE(a && b);
    ASSERT_NO_FATAL_FAILURE(open(*a, 0, 0));
    ASSERT_NO_FATAL_FAILURE(open(*b, kWidth, 0));

    close(*a);
    pump(0.1);
    EXPECT_TRUE(painted(*b));
    const std::uint32_t loFiBefore = pixel(*b, 70, 666);
    PostedInput pointer(b->window);
    pointer.click(px(100), px(666));
    ASSERT_TRUE(ended(*b, 3));
    EXPECT_EQ(b->edits->gestures(), "b3 p3 e3");
    EXPECT_EQ(b->plugin->controller()->getParamNormalized(3), 1.0);
    EXPECT_TRUE(runUntil([&] { return pixel(*b, 70, 666) != loFiBefore; }, 1)) << "LO-FI not lit";
    pointer.wheel(px(239), px(666), -1); // INPUT, one notch down
    ASSERT_TRUE(ended(*b, 6));
    EXPECT_EQ(b->edits->performed(6), std::vector<double>{0.7});
    EXPECT_TRUE(a->edits->calls.empty());
    EXPECT_EQ(a->plugin->controller()->getParamNormalized(3), 0.0);
    close(*b);
}

// The host's content scale 2: the host is asked for the larger size, gives it, and the window
// shows the committed picture at that scale.
TEST_F(EditorInWin32Host, ContentScaleTwoGivesTheLargerPanel) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
    std::vector<ViewRect> asked;
    host->resize = [&](IPlugView* view, ViewRect* r) {
        asked.push_back(*r);
        SetWindowPos(e->window, nullptr, 0, 0, r->getWidth(), r->getHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return view->onSize(r);
    };
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(e->view);
    ASSERT_TRUE(scaling);
    ASSERT_EQ(scaling->setContentScaleFactor(2.0f), kResultOk);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].getWidth(), 780);
    EXPECT_EQ(asked[0].getHeight(), 1146);
    ViewRect size{};
    ASSERT_EQ(e->view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 780);
    EXPECT_EQ(size.getHeight(), 1146);
    RECT r{};
    GetClientRect(GetWindow(e->window, GW_CHILD), &r);
    EXPECT_EQ(r.right - r.left, 780);
    EXPECT_EQ(r.bottom - r.top, 1146);
    ASSERT_TRUE(runUntil([&] { return litCyan(pixel(*e, 228, 338, 1.5)); }));
    pump(0.1);
    expectThePicture(*e, 780, 1146, "defaults-1.50.png", "editor_win32_host_2x.png");
    close(*e);
}

// Closing leaves no window and no GDI object behind. Wine keeps the DCs of its cache at the
// highest number once in use, so the counts are compared after two identical cycles that follow
// a first one.
TEST_F(EditorInWin32Host, ClosingLeavesNoWindowOrGdiObjectBehind) {
    // The GDI count sees one object more and then none: it can find a leak.
    const int before = liveGdiObjects();
    HBITMAP probe = CreateBitmap(4, 4, 1, 32, nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(liveGdiObjects(), before + 1);
    DeleteObject(probe);
    EXPECT_EQ(liveGdiObjects(), before);

    auto e = load();
    ASSERT_TRUE(e);
    const auto cycle = [&] {
        ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
        EXPECT_GE(threadWindowCount(), 2); // the host's window and the editor's
        PostedInput pointer(e->window);
        pointer.click(px(100), px(666)); // LO-FI twice: drawn lit, then not
        ASSERT_TRUE(ended(*e, 3));
        pointer.click(px(100), px(666));
        pump(0.1);
        close(*e);
    };
    const int windows = threadWindowCount();
    ASSERT_NO_FATAL_FAILURE(cycle());
    EXPECT_EQ(threadWindowCount(), windows);
    const int gdi = liveGdiObjects();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(cycle());
        EXPECT_EQ(threadWindowCount(), windows);
        EXPECT_EQ(liveGdiObjects(), gdi);
    }
    std::cout << windows << " windows and " << gdi << " GDI objects between the cycles\n";
}

} // namespace
} // namespace trv::vst3::test
