// A storm of real X input and host actions against the built bundle's editor in a host window on
// the private Xvfb, with audio running: presses, drags that leave the window, other buttons,
// wheel notches with and without modifiers, double clicks, keys, focus changes, host-side value
// changes, content-scale changes, the host window hidden and shown, and the editor closed and
// reopened in the middle of a drag. Seeded and reproducible in the actions it takes:
//   ZTV_STORM_SEED   the seed (default 1)
//   ZTV_STORM_STEPS  how many actions (default 1000; 500 under AddressSanitizer, 300 under
//                    ThreadSanitizer)
// After every action: every parameter's gestures are whole (one end per begin, performs only in
// between, values finite in [0, 1]); after a close nothing is left with the run loop; after a
// reopen or a remap the panel is painted. A failure prints the seed and the last actions.
#include "AudioThread.h"
#include "HostHarness.h"
#include "X11Host.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

namespace trv::vst3::test {
namespace {

using namespace Steinberg;

constexpr int kBaseWidth = 520, kBaseHeight = 764;
constexpr int kWidth = 390, kHeight = 573;
constexpr int kScreenWidth = 640, kScreenHeight = 480; // the fixture's Xvfb screen
constexpr int32 kBlock = 128;
constexpr std::size_t kRemembered = 40;

long fromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

class EditorStorm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.ok());
        input.releaseButtons();
        plugin = startBundle(2, Vst::kSample64, kBlock);
        ASSERT_TRUE(plugin);
        plugin->controller()->setComponentHandler(edits);
        Vst::IEditController* controller = plugin->controller();
        for (int32 i = 0; i < controller->getParameterCount(); ++i) {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == kResultOk)
                ids.push_back(info.id);
        }
        host->resize = [this](IPlugView* view, ViewRect* r) {
            const std::uint32_t size[] = {static_cast<std::uint32_t>(r->getWidth()),
                                          static_cast<std::uint32_t>(r->getHeight())};
            xcb_configure_window(input.connection(), window,
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            input.sync();
            return view->onSize(r);
        };
        audio = std::make_unique<AudioThread>(
            [this, signal = testSignal<double>(2, kBlock)](const AudioThread::Changes& changes) {
                for (const auto& [id, value] : changes)
                    plugin->queueParameter(id, value);
                Planar<double> output;
                runBlock(*plugin, signal, output);
            });
    }

    void TearDown() override {
        if (view)
            close();
        audio.reset();
        input.releaseButtons();
        EXPECT_EQ(loop.handlerCount(), 0u);
        EXPECT_EQ(loop.timerCount(), 0u);
    }

    void open() {
        window = createHostWindow(input, 0, 0, kWidth, kHeight);
        view = owned(plugin->controller()->createView(Vst::ViewType::kEditor));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->setFrame(host), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)),
                                 kPlatformTypeX11EmbedWindowID),
                  kResultOk);
        expectPainted("open");
    }

    void close() {
        EXPECT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view = nullptr;
        xcb_destroy_window(input.connection(), window);
        input.sync();
        window = 0;
        checkEdits();
        EXPECT_EQ(host->handlerCount(), 0u) << "left with the run loop after a close";
        EXPECT_EQ(host->timerCount(), 0u) << "left with the run loop after a close";
        EXPECT_EQ(host->heldCount(), 0u) << "left with the run loop after a close";
        for (const auto& [id, open] : gestureOpen)
            EXPECT_FALSE(open) << "gesture of " << id << " open after a close";
    }

    // Host units per base unit, as the editor has it now.
    double scale() {
        ViewRect r{};
        view->getSize(&r);
        return std::min(r.getWidth() / double(kBaseWidth), r.getHeight() / double(kBaseHeight));
    }
    int px(double base) { return static_cast<int>(base * scale()); }

    // One of the three meter mode buttons is always lit (blue-green), and the panel's edge is
    // dark.
    bool painted() {
        const auto channel = [](std::uint32_t p, int shift) {
            return int(p >> shift & 0xFF);
        };
        const std::uint32_t edge = input.pixel(window, 1, 1);
        if (channel(edge, 16) >= 60 || channel(edge, 8) >= 60 || channel(edge, 0) >= 60)
            return false;
        for (double x : {120.0, 228.0, 336.0}) {
            const std::uint32_t p = input.pixel(window, px(x), px(338));
            if (channel(p, 8) > channel(p, 16) + 25)
                return true;
        }
        return false;
    }
    void expectPainted(const char* after) {
        EXPECT_TRUE(host->runUntil([&] { return painted(); }, 2)) << "no panel after " << after;
    }

    // Edits as the host sees them: whole gestures per parameter, values finite in [0, 1]; each
    // performed value goes to the audio thread, as hosts hand edits to the processor.
    void checkEdits() {
        for (; checked < edits->calls.size(); ++checked) {
            const RecordingHandler::Call& c = edits->calls[checked];
            bool& open = gestureOpen[c.id];
            if (c.what == "begin") {
                EXPECT_FALSE(open) << "begin " << c.id << " inside a gesture";
                open = true;
            } else if (c.what == "end") {
                EXPECT_TRUE(open) << "end " << c.id << " without a gesture";
                open = false;
            } else {
                EXPECT_TRUE(open) << "perform " << c.id << " outside a gesture";
                EXPECT_TRUE(std::isfinite(c.value) && c.value >= 0 && c.value <= 1)
                    << "perform " << c.id << " of " << c.value;
                audio->queue(c.id, c.value);
            }
        }
        for (Vst::ParamID id : ids) {
            const double v = plugin->controller()->getParamNormalized(id);
            EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 1) << "parameter " << id << " is " << v;
        }
    }

    void pump() {
        input.sync();
        host->runUntil([] { return false; }, 0.003);
    }

    // On one of the first `count` controls: the four knobs and the slider, then the lock and
    // the buttons. In root coordinates (the host window is at the top-left).
    std::pair<int, int> onControl(std::size_t count = 10) {
        static constexpr double controls[][2] = {{100, 472}, {420, 472}, {239, 666}, {398, 666},
                                                 {260, 494}, {480, 680}, {100, 666}, {152, 350},
                                                 {260, 350}, {368, 350}};
        const auto& c = controls[pick(std::min(count, std::size(controls)))];
        return {px(c[0]) + pick(9) - 4, px(c[1]) + pick(9) - 4};
    }

    // On a control, anywhere in the panel, or anywhere on the screen.
    std::pair<int, int> somewhere() {
        const int kind = pick(3);
        if (kind == 0)
            return onControl();
        if (kind == 1)
            return {pick(px(kBaseWidth)), pick(px(kBaseHeight))};
        return {pick(kScreenWidth), pick(kScreenHeight)};
    }
    int pick(std::size_t n) { return static_cast<int>(random() % n); }

    void note(long step, const std::string& what) {
        recent.push_back(std::to_string(step) + ": " + what);
        if (recent.size() > kRemembered)
            recent.pop_front();
    }

    std::string recentActions() const {
        std::ostringstream out;
        for (const std::string& line : recent)
            out << "  " << line << "\n";
        return out.str();
    }

    // The pointer to `at`, noted as `what` there.
    std::pair<int, int> pointTo(long step, const std::string& what, std::pair<int, int> at) {
        note(step, what + " at " + std::to_string(at.first) + ", " + std::to_string(at.second));
        input.moveTo(at.first, at.second);
        return at;
    }

    // One action of the storm, described in the log before it is taken.
    void act(long step) {
        std::ostringstream what;
        const int roll = pick(100);
        if (roll < 25) {
            pointTo(step, "move", somewhere());
        } else if (roll < 37) {
            pointTo(step, "press", somewhere());
            input.press();
        } else if (roll < 45) {
            note(step, "release");
            input.release();
        } else if (roll < 49) {
            const std::uint8_t button = static_cast<std::uint8_t>(2 + pick(2));
            what << "click of button " << int(button);
            note(step, what.str());
            input.click(button);
        } else if (roll < 60) {
            const std::uint8_t button = static_cast<std::uint8_t>(4 + pick(2));
            const std::uint32_t modifiers[] = {0, XK_Shift_L, XK_Control_L};
            const std::uint32_t held = modifiers[pick(3)];
            what << "wheel " << (button == 4 ? "up" : "down")
                 << (held == XK_Shift_L ? " with Shift"
                     : held             ? " with Control"
                                        : "");
            pointTo(step, what.str(), somewhere());
            if (held)
                input.fake(XCB_KEY_PRESS, input.keycode(held));
            input.click(button);
            if (held)
                input.fake(XCB_KEY_RELEASE, input.keycode(held));
        } else if (roll < 64) {
            pointTo(step, "double click", somewhere());
            input.click();
            input.click();
        } else if (roll < 69) {
            const std::uint32_t keys[] = {XK_Return, XK_Tab, XK_Escape, XK_a, XK_Up, XK_space};
            const std::uint32_t key = keys[pick(std::size(keys))];
            what << "key " << key;
            note(step, what.str());
            input.tap(key);
        } else if (roll < 72) {
            const std::vector<xcb_window_t> inner = childWindows(input, window);
            const xcb_window_t targets[] = {window, inner.empty() ? window : inner[0],
                                            XCB_INPUT_FOCUS_POINTER_ROOT};
            const int target = pick(3);
            what << "focus to " << (target == 0 ? "host" : target == 1 ? "editor" : "root");
            note(step, what.str());
            xcb_set_input_focus(input.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, targets[target],
                                XCB_CURRENT_TIME);
        } else if (roll < 82) {
            const Vst::ParamID id = ids[pick(ids.size())];
            const double value = pick(1001) / 1000.0;
            what << "host sets " << id << " to " << value;
            note(step, what.str());
            plugin->controller()->setParamNormalized(id, value);
            audio->queue(id, value);
        } else if (roll < 86) {
            const float factors[] = {0.75f, 1.0f, 1.25f, 1.5f};
            const float factor = factors[pick(std::size(factors))];
            what << "content scale " << factor;
            note(step, what.str());
            FUnknownPtr<IPlugViewContentScaleSupport> scaling(view);
            ASSERT_TRUE(scaling);
            EXPECT_EQ(scaling->setContentScaleFactor(factor), kResultOk);
        } else if (roll < 92) {
            note(step, "host window hidden and shown");
            xcb_unmap_window(input.connection(), window);
            pump();
            xcb_map_window(input.connection(), window);
            input.sync();
            expectPainted("the host window was shown again");
        } else {
            const auto [x, y] = pointTo(step, "press, drag, close and reopen", onControl(5));
            input.press();
            pump();
            input.moveTo(x + pick(61) - 30, y + pick(61) - 30);
            pump();
            close();
            input.release();
            input.sync();
            open();
        }
    }

    XTestInput input;
    TestRunLoop loop;
    IPtr<X11Host> host = owned(new X11Host(loop));
    std::unique_ptr<trv::host::PluginInstance> plugin;
    IPtr<RecordingHandler> edits = owned(new RecordingHandler());
    std::unique_ptr<AudioThread> audio;
    IPtr<IPlugView> view;
    xcb_window_t window = 0;
    std::vector<Vst::ParamID> ids;
    std::map<Vst::ParamID, bool> gestureOpen;
    std::size_t checked = 0;
    std::mt19937_64 random;
    std::deque<std::string> recent;
};

TEST_F(EditorStorm, EveryGestureIsWholeAndThePanelComesBackAfterEveryReopenAndRemap) {
    const long seed = fromEnvironment("ZTV_STORM_SEED", 1);
    const long steps = fromEnvironment("ZTV_STORM_STEPS", ZTV_STORM_DEFAULT_STEPS);
    random.seed(static_cast<std::uint64_t>(seed));
    SCOPED_TRACE("ZTV_STORM_SEED=" + std::to_string(seed));
    ASSERT_NO_FATAL_FAILURE(open());
    for (long step = 0; step < steps; ++step) {
        act(step);
        pump();
        checkEdits();
        if (HasFailure()) {
            ADD_FAILURE() << "storm with seed " << seed << " failed at step " << step
                          << "; the last actions:\n"
                          << recentActions();
            return;
        }
    }
    input.releaseButtons();
    pump();
    checkEdits();
    // The input reached the editor: a storm that edits nothing tests nothing.
    const auto begins = std::count_if(edits->calls.begin(), edits->calls.end(),
                                      [](const auto& c) { return c.what == "begin"; });
    EXPECT_GT(begins, steps / 50);
    std::cout << "storm with seed " << seed << ": " << steps << " actions, " << begins
              << " gestures\n";
}

} // namespace
} // namespace trv::vst3::test
