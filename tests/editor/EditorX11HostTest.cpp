// The editor in a host's X11 window on the private Xvfb: the built bundle loaded as a host loads
// it, the host's frame and run loop on a poll loop of the test's own, the user's pointer through
// XTest and the screen read back from the server.
#include "HostHarness.h"
#include "HostedEditorChecks.h"
#include "X11Host.h"

#include "Screenshot.h"
#include "trv/vst3/EditorWindow.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

constexpr double kScale = 0.75;
constexpr int kWidth = 390, kHeight = 573;
constexpr int kScreenHeight = 480; // the fixture's Xvfb screen
constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;

// The window pixel of a point of the panel in base units.
int px(double base) {
    return static_cast<int>(base * kScale);
}

// One plug-in instance, started, whose editor may be open in a host window of its own.
struct Instance {
    ~Instance() {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
        }
    }
    std::unique_ptr<trv::host::PluginInstance> plugin;
    IPtr<RecordingHandler> edits = owned(new RecordingHandler());
    IPtr<IPlugView> view;
    xcb_window_t window = 0; // the window the editor is embedded in
    xcb_window_t outer = 0;  // its top-level window, when the host nests it in one
};

class EditorInX11Host : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(input.ok()); }

    void TearDown() override {
        EXPECT_EQ(loop.handlerCount(), 0u);
        EXPECT_EQ(loop.timerCount(), 0u);
        EXPECT_EQ(host->heldCount(), 0u);
        EXPECT_EQ(host->mistakes(), 0);
    }

    std::unique_ptr<Instance> load() {
        auto instance = std::make_unique<Instance>();
        instance->plugin = startBundle(2, Vst::kSample64, kBlock, kRate);
        if (!instance->plugin)
            return nullptr;
        instance->plugin->controller()->setComponentHandler(instance->edits);
        return instance;
    }

    // Opens the editor in a new host window at (x, y), as hosts do, and waits for the panel.
    // Nested: that window is a child of a top-level window of the host. The frame is
    // `frame` (default: the fixture's host), and so is the run loop it gives.
    void open(Instance& i, int x, int y, X11Host* frame = nullptr, bool nested = false) {
        if (!frame)
            frame = host;
        if (nested) {
            i.outer = createHostWindow(input, x, y, kWidth, kHeight);
            i.window = createHostWindow(input, 0, 0, kWidth, kHeight, i.outer);
        } else {
            i.window = createHostWindow(input, x, y, kWidth, kHeight);
        }
        i.view = owned(i.plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(i.view);
        ViewRect size{};
        ASSERT_EQ(i.view->getSize(&size), kResultOk);
        EXPECT_EQ(size.right - size.left, kWidth);
        EXPECT_EQ(size.bottom - size.top, kHeight);
        ASSERT_EQ(i.view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_EQ(i.view->setFrame(frame), kResultOk);
        ASSERT_EQ(i.view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i.window)),
                                   kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        ASSERT_TRUE(frame->runUntil([&] { return painted(i); })) << "no panel in the window";
    }

    // Removes the editor, then destroys its window; or the other way round, as some hosts do.
    void close(Instance& i, bool windowFirst = false) {
        const xcb_window_t top = i.outer ? i.outer : i.window;
        if (windowFirst) {
            xcb_destroy_window(input.connection(), top);
            input.sync();
            host->runUntil([] { return false; }, 0.05);
        }
        EXPECT_EQ(i.view->removed(), kResultOk);
        i.view->setFrame(nullptr);
        i.view = nullptr;
        if (!windowFirst)
            xcb_destroy_window(input.connection(), top);
        i.outer = 0;
        input.sync();
    }

    // The host unmaps a window, lets its loop run and maps it again.
    void hideAndShow(xcb_window_t window) {
        xcb_unmap_window(input.connection(), window);
        input.sync();
        host->runUntil([] { return false; }, 0.1);
        xcb_map_window(input.connection(), window);
        input.sync();
    }

    std::uint32_t pixel(const Instance& i, double x, double y) {
        return input.pixel(i.window, px(x), px(y));
    }
    // The GR mode button, lit at the default meter mode.
    bool painted(const Instance& i) { return litCyan(pixel(i, 228, 338)); }

    void pointTo(const Instance& i, double x, double y) {
        const xcb_rectangle_t r = input.rootGeometry(i.window);
        input.moveTo(r.x + px(x), r.y + px(y));
    }
    bool ended(const Instance& i, Vst::ParamID id) {
        return host->runUntil([&] { return i.edits->ended(id); });
    }

    XTestInput input;
    TestRunLoop loop;
    IPtr<X11Host> host = owned(new X11Host(loop));
};

TEST_F(EditorInX11Host, ShowsThePanelAsAChildOfTheHostWindow) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
    // One descriptor for the editor's connection; its repaint timer among the timers.
    EXPECT_EQ(host->handlerCount(), 1u);
    EXPECT_GE(host->timerCount(), 1u);

    const std::vector<xcb_window_t> children = childWindows(input, e->window);
    ASSERT_EQ(children.size(), 1u);
    const xcb_rectangle_t outer = input.rootGeometry(e->window);
    const xcb_rectangle_t inner = input.rootGeometry(children[0]);
    EXPECT_EQ(inner.x, outer.x);
    EXPECT_EQ(inner.y, outer.y);
    EXPECT_EQ(inner.width, kWidth);
    EXPECT_EQ(inner.height, kHeight);
    // The window it reports to hosts that ask for it is that child, and none once removed.
    IEditorWindow* found = nullptr;
    ASSERT_EQ(e->view->queryInterface(IEditorWindow_iid, reinterpret_cast<void**>(&found)),
              kResultOk);
    const IPtr<IEditorWindow> shown = owned(found);
    EXPECT_EQ(shown->x11Window(), children[0]);

    // The screen is shorter than the panel: the top, then the rest with the window moved up.
    std::vector<std::uint32_t> shot = input.pixels(e->window, 0, 0, kWidth, kScreenHeight);
    ASSERT_EQ(shot.size(), std::size_t(kWidth) * kScreenHeight);
    moveHostWindow(input, e->window, 0, kScreenHeight - kHeight);
    ASSERT_TRUE(host->settle());
    const std::vector<std::uint32_t> rest =
        input.pixels(e->window, 0, kScreenHeight, kWidth, kHeight - kScreenHeight);
    ASSERT_EQ(rest.size(), std::size_t(kWidth) * (kHeight - kScreenHeight));
    shot.insert(shot.end(), rest.begin(), rest.end());
    const std::string path = ::testing::TempDir() + "editor_x11_host.png";
    EXPECT_TRUE(writeScreenshot(shot, kWidth, kHeight, path)) << path;

    const auto at = [&](double x, double y) {
        return shot[px(y) * kWidth + px(x)];
    };
    EXPECT_TRUE(litCyan(at(228, 338))) << std::hex << at(228, 338);  // GR: the default mode
    EXPECT_FALSE(litCyan(at(120, 338))) << std::hex << at(120, 338); // IN
    // Dark and opaque out to the edges: none of the host's white shows through.
    for (int x = 0; x < kWidth; ++x)
        for (int y : {0, kHeight - 1})
            EXPECT_TRUE(dark(shot[y * kWidth + x])) << x << ", " << y;
    for (int y = 0; y < kHeight; ++y)
        for (int x : {0, kWidth - 1})
            EXPECT_TRUE(dark(shot[y * kWidth + x])) << x << ", " << y;
    EXPECT_EQ(e->view->removed(), kResultOk);
    EXPECT_EQ(shown->x11Window(), 0u);
    EXPECT_EQ(e->view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(e->window)),
                                kPlatformTypeX11EmbedWindowID),
              kResultOk);
    close(*e);
}

// Drag, wheel and click arrive at the host as whole gestures; the host hands the performed
// values to the next block, and only then does the processor have them.
TEST_F(EditorInX11Host, EditsReachTheProcessorThroughTheHost) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, kScreenHeight - kHeight));
    Vst::IEditController* controller = e->plugin->controller();
    const double gainBefore = controller->getParamNormalized(0);
    const std::uint32_t loFiBefore = pixel(*e, 70, 666);

    pointTo(*e, 420, 472); // GAIN, dragged up 32 units in four moves
    const auto moves = [&] {
        return e->edits->performed(0).size();
    };
    input.press();
    for (std::size_t step = 1; step <= 4; ++step) {
        pointTo(*e, 420, 472 - 8.0 * step);
        ASSERT_TRUE(host->runUntil([&] { return moves() == step; })) << "move " << step;
    }
    input.release();
    ASSERT_TRUE(ended(*e, 0));
    pointTo(*e, 398, 666); // MIX, one notch down
    input.click(5);
    ASSERT_TRUE(ended(*e, 5));
    pointTo(*e, 100, 666); // LO-FI
    input.click();
    ASSERT_TRUE(ended(*e, 3));
    ASSERT_TRUE(host->settle());

    expectGainMixAndLoFiEdits(*e->edits, controller, gainBefore);
    EXPECT_NE(pixel(*e, 70, 666), loFiBefore) << "LO-FI not lit";

    expectEditsReachTheProcessorThroughTheHost(*e->plugin, *e->edits, kRate, kBlock);
    close(*e);
}

TEST_F(EditorInX11Host, FiftyOpeningsLeaveNothingWithTheRunLoop) {
    auto e = load();
    ASSERT_TRUE(e);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0));
        close(*e, round % 2 == 1);
        ASSERT_EQ(loop.handlerCount(), 0u);
        ASSERT_EQ(loop.timerCount(), 0u);
        ASSERT_EQ(host->heldCount(), 0u);
    }
    EXPECT_TRUE(e->edits->calls.empty());
}

TEST_F(EditorInX11Host, ClosingOneOfTwoEditorsLeavesTheOtherPaintingAndEditing) {
    auto a = load(), b = load();
    ASSERT_TRUE(a && b);
    ASSERT_NO_FATAL_FAILURE(open(*a, 0, kScreenHeight - kHeight));
    // Side by side, the second partly off the screen's right edge; one connection for both.
    ASSERT_NO_FATAL_FAILURE(open(*b, kWidth, kScreenHeight - kHeight));
    EXPECT_EQ(host->handlerCount(), 1u);

    close(*a);
    EXPECT_EQ(host->handlerCount(), 1u);
    EXPECT_GE(host->timerCount(), 1u);
    ASSERT_TRUE(host->settle());
    EXPECT_TRUE(painted(*b));
    const std::uint32_t loFiBefore = pixel(*b, 70, 666);
    pointTo(*b, 100, 666);
    input.click();
    ASSERT_TRUE(ended(*b, 3));
    ASSERT_TRUE(host->settle());
    EXPECT_EQ(b->edits->gestures(), "b3 p3 e3");
    EXPECT_EQ(b->plugin->controller()->getParamNormalized(3), 1.0);
    EXPECT_NE(pixel(*b, 70, 666), loFiBefore) << "LO-FI not lit";
    pointTo(*b, 239, 666); // INPUT, one notch down
    input.click(5);
    ASSERT_TRUE(ended(*b, 6));
    EXPECT_EQ(b->edits->performed(6), std::vector<double>{0.7});
    EXPECT_TRUE(a->edits->calls.empty());
    EXPECT_EQ(a->plugin->controller()->getParamNormalized(3), 0.0);

    close(*b);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

// Hosts hide the window they embedded the editor in (an inactive tab or rack slot) and show it
// again, or move it into another window: the panel comes back at once, and the timer's repaints
// with it.
TEST_F(EditorInX11Host, ThePanelComesBackWhenTheHostShowsItsWindowAgain) {
    enum Move { remapParent, remapTopLevel, reparent };
    const struct {
        const char* what;
        bool nested;
        Move move;
    } cases[] = {
        {"the host window unmapped and mapped", false, remapParent},
        {"only the editor's parent unmapped and mapped", true, remapParent},
        {"the top-level above the parent unmapped and mapped", true, remapTopLevel},
        {"the host window moved into a second host window", false, reparent},
    };
    xcb_connection_t* c = input.connection();
    xcb_window_t second = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto e = load();
        ASSERT_TRUE(e);
        ASSERT_NO_FATAL_FAILURE(open(*e, 0, 0, host.get(), test.nested));
        if (test.move == reparent) {
            second = createHostWindow(input, 200, 0, kWidth, kHeight);
            xcb_reparent_window(c, e->window, second, 0, 0); // unmapped, moved, mapped
            input.sync();
        } else {
            hideAndShow(test.move == remapParent ? e->window : e->outer);
        }
        EXPECT_TRUE(host->runUntil([&] { return painted(*e); }, 1)) << "no panel";
        // The timer's repaints show a change made by the host.
        e->plugin->controller()->setParamNormalized(7, 0.0);
        EXPECT_TRUE(host->runUntil([&] { return litCyan(pixel(*e, 120, 338)); }, 1))
            << "IN not lit";
        close(*e);
        if (second) {
            xcb_destroy_window(c, second);
            second = 0;
        }
        EXPECT_EQ(loop.handlerCount(), 0u);
        EXPECT_EQ(loop.timerCount(), 0u);
    }
}

// The panel uses no key: one typed over it after a click reaches the host's top-level window
// as typed, with its modifiers, whether the host's window has the focus (as a window manager
// gives it) or the pointer decides (none runs); none arrives sent by a client.
TEST_F(EditorInX11Host, KeysTypedOverTheClickedPanelReachTheHostsWindowAsTyped) {
    auto e = load();
    ASSERT_TRUE(e);
    ASSERT_NO_FATAL_FAILURE(open(*e, 0, kScreenHeight - kHeight, nullptr, true));
    xcb_connection_t* c = input.connection();
    const std::uint32_t keyEvents = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(c, e->outer, XCB_CW_EVENT_MASK, &keyEvents);
    const std::uint8_t control = input.keycode(XK_Control_L), s = input.keycode(XK_s);
    const std::uint8_t enter = input.keycode(XK_Return);
    const xcb_window_t focusTargets[] = {e->outer, XCB_INPUT_FOCUS_POINTER_ROOT};
    for (const xcb_window_t focus : focusTargets) {
        SCOPED_TRACE(focus == e->outer ? "the host's window focused" : "no focus window");
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, focus, XCB_CURRENT_TIME);
        pointTo(*e, 260, 60); // the header, no control
        input.click();
        ASSERT_TRUE(host->settle());
        input.fake(XCB_KEY_PRESS, control);
        input.tap(XK_s);
        input.fake(XCB_KEY_RELEASE, control);
        input.tap(XK_Return);
        std::vector<std::pair<std::uint8_t, std::uint16_t>> typed; // key, modifiers
        int sent = 0;
        host->runUntil([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                if ((event->response_type & 0x7F) == XCB_KEY_PRESS && key->detail != control) {
                    if (event->response_type & 0x80)
                        ++sent;
                    else
                        typed.emplace_back(key->detail, key->state & XCB_MOD_MASK_CONTROL);
                }
                std::free(event);
            }
            return typed.size() >= 2;
        });
        ASSERT_EQ(typed.size(), 2u);
        EXPECT_EQ(typed[0], std::make_pair(s, std::uint16_t(XCB_MOD_MASK_CONTROL)));
        EXPECT_EQ(typed[1], std::make_pair(enter, std::uint16_t(0)));
        EXPECT_EQ(sent, 0);
    }
    close(*e);
}

// Each editor's frame gives a run loop of its own, as hosts with one loop per window do (all
// on the test's poll loop here). The shared connection is only ever with a loop of an editor
// still open: a host may tear down a closed editor's loop.
TEST_F(EditorInX11Host, TheSharedConnectionMovesToTheLoopOfAnEditorStillOpen) {
    const std::vector<std::vector<int>> orders = {{0, 1}, {1, 0}, {0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        std::vector<std::unique_ptr<Instance>> editors;
        std::vector<IPtr<X11Host>> frames;
        for (std::size_t k = 0; k < order.size(); ++k) {
            editors.push_back(load());
            ASSERT_TRUE(editors.back());
            frames.push_back(owned(new X11Host(loop)));
        }
        // The frame whose loop has the connection: the only one the loop may be run through,
        // since only it keeps what is unregistered during a round until the round is over.
        const auto serving = [&]() -> X11Host* {
            for (auto& f : frames)
                if (f->handlerCount() != 0)
                    return f.get();
            return host.get();
        };
        for (std::size_t k = 0; k < order.size(); ++k)
            ASSERT_NO_FATAL_FAILURE(open(*editors[k], 0, kScreenHeight - kHeight, frames[k].get()));

        std::vector<bool> stillOpen(order.size(), true);
        for (std::size_t step = 0; step + 1 < order.size(); ++step) {
            const int gone = order[step];
            SCOPED_TRACE(gone);
            close(*editors[gone]);
            stillOpen[gone] = false;
            EXPECT_EQ(frames[gone]->handlerCount(), 0u);
            EXPECT_EQ(frames[gone]->timerCount(), 0u);
            EXPECT_EQ(frames[gone]->heldCount(), 0u);
            std::size_t handlers = 0;
            for (std::size_t k = 0; k < order.size(); ++k)
                if (stillOpen[k])
                    handlers += frames[k]->handlerCount();
            EXPECT_EQ(handlers, 1u);
            for (std::size_t k = 0; k < order.size(); ++k) {
                if (!stillOpen[k])
                    continue;
                SCOPED_TRACE(k);
                Instance& e = *editors[k];
                const std::uint32_t on[] = {XCB_STACK_MODE_ABOVE};
                xcb_configure_window(input.connection(), e.window, XCB_CONFIG_WINDOW_STACK_MODE,
                                     on);
                input.sync();
                ASSERT_TRUE(serving()->settle());
                EXPECT_TRUE(painted(e));
                e.edits->calls.clear();
                pointTo(e, 420, 472); // GAIN, dragged up
                input.press();
                pointTo(e, 420, 462);
                ASSERT_TRUE(serving()->runUntil([&] { return !e.edits->performed(0).empty(); }));
                input.release();
                ASSERT_TRUE(serving()->runUntil([&] { return e.edits->ended(0); }));
                pointTo(e, 398, 666); // MIX, one notch down
                input.click(5);
                ASSERT_TRUE(serving()->runUntil([&] { return e.edits->ended(5); }));
                EXPECT_EQ(e.edits->gestures(), "b0 p0 e0 b5 p5 e5");
            }
        }
        close(*editors[order.back()]);
        for (auto& f : frames) {
            EXPECT_EQ(f->heldCount(), 0u);
            EXPECT_EQ(f->mistakes(), 0);
        }
        ASSERT_EQ(loop.handlerCount(), 0u);
        ASSERT_EQ(loop.timerCount(), 0u);
    }
}

} // namespace
} // namespace trv::vst3::test
