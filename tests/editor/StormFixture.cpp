/*
 * Throws a seeded random stream of user and host actions at an open editor while audio blocks run
 * on an audio thread. After each action the editor gets to handle it, and then the edits recorded
 * since the last check are tested and passed on to the audio thread. The position in the recorded
 * edits and the open gestures carry over from check to check, across closing and reopening the
 * window too. The last actions are kept as text, so that a failure can be reported with what led
 * to it.
 */
#include "StormFixture.h"

#include "HostedEditorChecks.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace trv::vst3::test {

using namespace Steinberg;

namespace {

// The panel's size at scale 1; the control positions used below are in these units.
constexpr int kBaseWidth = 520, kBaseHeight = 764;
constexpr int32 kBlock = 128;
constexpr std::size_t kRemembered = 40;

// An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
// as strtol does.
long fromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

} // namespace

void StormFixture::SetUp() {
    plugin = startBundle(2, Vst::kSample64, kBlock);
    ASSERT_TRUE(plugin);
    // From here on the controller's edits land in the list that checkEdits reads.
    plugin->controller()->setComponentHandler(edits);
    Vst::IEditController* controller = plugin->controller();
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) == kResultOk)
            ids.push_back(info.id);
    }
    // The callback uses the plugin through this, so the audio thread has to end before the plugin
    // does; TearDown sees to that. The signal is made once and used again for each block.
    audio = std::make_unique<AudioThread>(
        [this, signal = testSignal<double>(2, kBlock)](const AudioThread::Changes& changes) {
            // Queued before the block runs, so that this block already gets the changes.
            for (const auto& [id, value] : changes)
                plugin->queueParameter(id, value);
            Planar<double> output;
            runBlock(*plugin, signal, output);
        });
}

void StormFixture::TearDown() {
    // Closing comes before the audio thread goes, because close checks the edits and queues the
    // performed values on that thread.
    if (view)
        close();
    audio.reset();
    releaseButtons();
}

void StormFixture::open() {
    openWindow();
    expectPainted("open");
}

void StormFixture::close() {
    closeWindow();
    // Closing may itself record edits, such as the end of a drag, so these are read before the
    // gestures are tested below.
    checkEdits();
    closed();
    for (const auto& [id, open] : gestureOpen)
        EXPECT_FALSE(open) << "gesture of " << id << " open after a close";
}

// The smaller of the two ratios, so that the whole panel fits: a view of 780 by 1146 gives 1.5.
double StormFixture::scale() {
    ViewRect r{};
    view->getSize(&r);
    return std::min(r.getWidth() / double(kBaseWidth), r.getHeight() / double(kBaseHeight));
}

// Needs a dark corner and at least one lit button of the three in the mode row, so a window that
// is blank in a single colour does not pass.
bool StormFixture::painted() {
    if (!dark(pixel(1, 1)))
        return false;
    for (double x : {120.0, 228.0, 336.0})
        if (litCyan(pixel(px(x), px(338))))
            return true;
    return false;
}

void StormFixture::expectPainted(const char* after) {
    EXPECT_TRUE(runUntil([&] { return painted(); }, 2)) << "no panel after " << after;
}

// Edits as the host sees them: whole gestures per parameter, values finite in [0, 1]; each
// performed value goes to the audio thread, as hosts hand edits to the processor.
void StormFixture::checkEdits() {
    // Goes on where the last check stopped, so each edit is tested and queued once.
    for (; checked < edits->calls.size(); ++checked) {
        const RecordingHandler::Call& c = edits->calls[checked];
        // A parameter seen for the first time gets false here, which is a closed gesture.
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
    // The controller's values are tested even without new edits, since the host's own changes also
    // set them.
    for (Vst::ParamID id : ids) {
        const double v = plugin->controller()->getParamNormalized(id);
        EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= 1) << "parameter " << id << " is " << v;
    }
}

// On one of the first `count` controls: the four knobs and the slider, then the lock and the
// buttons.
std::pair<int, int> StormFixture::onControl(std::size_t count) {
    // The order matters: a count of 5 restricts the choice to the knobs and the slider, which can
    // be dragged.
    static constexpr double controls[][2] = {{100, 472}, {420, 472}, {239, 666}, {398, 666},
                                             {260, 494}, {480, 680}, {100, 666}, {152, 350},
                                             {260, 350}, {368, 350}};
    const auto& c = controls[pick(std::min(count, std::size(controls)))];
    // Up to 4 pixels off the point in each direction, so that hits vary.
    return {px(c[0]) + pick(9) - 4, px(c[1]) + pick(9) - 4};
}

// On a control, anywhere in the panel, or anywhere on the screen.
std::pair<int, int> StormFixture::somewhere() {
    const int kind = pick(3);
    if (kind == 0)
        return onControl();
    if (kind == 1)
        return {pick(px(kBaseWidth)), pick(px(kBaseHeight))};
    const auto [width, height] = screenSize();
    return {pick(width), pick(height)};
}

void StormFixture::note(long step, const std::string& what) {
    // Keeps the newest 40 lines; the oldest goes when one more comes in.
    recent.push_back(std::to_string(step) + ": " + what);
    if (recent.size() > kRemembered)
        recent.pop_front();
}

std::string StormFixture::recentActions() const {
    std::ostringstream out;
    for (const std::string& line : recent)
        out << "  " << line << "\n";
    return out.str();
}

// Returns the point it was given, so that a caller can go on from there with a drag.
std::pair<int, int> StormFixture::pointTo(long step, const std::string& what,
                                          std::pair<int, int> at) {
    note(step, what + " at " + std::to_string(at.first) + ", " + std::to_string(at.second));
    moveTo(at.first, at.second);
    return at;
}

// One action of the storm, described in the log before it is taken.
void StormFixture::act(long step) {
    std::ostringstream what;
    // The roll is split into bands whose widths are percentages: below 25 is a move, 25 to 36 a
    // press, 37 to 44 a release, and so on up to 92 to 99 for the close during a drag. Widening
    // one band takes from its neighbours.
    const int roll = pick(100);
    if (roll < 25) {
        pointTo(step, "move", somewhere());
    } else if (roll < 37) {
        // Presses and releases are drawn separately, so a button can stay down through other
        // actions, such as a wheel turn or a hidden window.
        pointTo(step, "press", somewhere());
        press();
    } else if (roll < 45) {
        note(step, "release");
        release();
    } else if (roll < 49) {
        const int button = 2 + pick(2);
        what << "click of button " << button;
        note(step, what.str());
        clickButton(button);
    } else if (roll < 60) {
        const bool up = pick(2) == 0;
        const Modifier modifiers[] = {Modifier::none, Modifier::shift, Modifier::control};
        const Modifier held = modifiers[pick(3)];
        what << "wheel " << (up ? "up" : "down")
             << (held == Modifier::shift     ? " with Shift"
                 : held == Modifier::control ? " with Control"
                                             : "");
        pointTo(step, what.str(), somewhere());
        wheel(up, held);
    } else if (roll < 64) {
        pointTo(step, "double click", somewhere());
        doubleClick();
    } else if (roll < 69) {
        static const char* const names[kKeys] = {"Return", "Tab", "Escape", "a", "Up", "space"};
        const int key = pick(kKeys);
        what << "key " << names[key];
        note(step, what.str());
        tapKey(key);
    } else if (roll < 72) {
        const int target = pick(3);
        what << "focus to " << (target == 0 ? "host" : target == 1 ? "editor" : "none");
        note(step, what.str());
        focus(target == 0 ? Focus::host : target == 1 ? Focus::editor : Focus::none);
    } else if (roll < 82) {
        const Vst::ParamID id = ids[pick(ids.size())];
        // In steps of 0.001 with both ends, 0 and 1, included.
        const double value = pick(1001) / 1000.0;
        what << "host sets " << id << " to " << value;
        note(step, what.str());
        plugin->controller()->setParamNormalized(id, value);
        // The controller and the processor are told separately, as a host does when it changes a
        // parameter.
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
        hideAndShow();
        expectPainted("the host window was shown again");
    } else {
        // Closes the editor in the middle of a drag. The press is pumped before the move so that
        // the drag has begun, and close then expects each gesture to have ended although the
        // button is still down.
        const auto [x, y] = pointTo(step, "press, drag, close and reopen", onControl(5));
        press();
        pump();
        moveTo(x + pick(61) - 30, y + pick(61) - 30);
        pump();
        close();
        // Released only after the window is gone, and before the new one opens so that it does not
        // start with the button held.
        release();
        open();
    }
}

void StormFixture::run(long defaultSteps) {
    const long seed = fromEnvironment("ZTV_STORM_SEED", 1);
    const long steps = fromEnvironment("ZTV_STORM_STEPS", defaultSteps);
    // Seeded before the first action, so that the seed named in the trace can be given again to
    // repeat the choices.
    random.seed(static_cast<std::uint64_t>(seed));
    SCOPED_TRACE("ZTV_STORM_SEED=" + std::to_string(seed));
    ASSERT_NO_FATAL_FAILURE(open());
    for (long step = 0; step < steps; ++step) {
        act(step);
        pump();
        checkEdits();
        // Stops at the first failing step, while the remembered actions still show what led to it.
        if (HasFailure()) {
            ADD_FAILURE() << "storm with seed " << seed << " failed at step " << step
                          << "; the last actions:\n"
                          << recentActions();
            return;
        }
    }
    // A button still held would leave its gesture open, so it is let go and the resulting edits
    // are checked as well.
    releaseButtons();
    pump();
    checkEdits();
    // The input reached the editor: a storm that edits nothing tests nothing.
    const auto begins = std::count_if(edits->calls.begin(), edits->calls.end(),
                                      [](const auto& c) { return c.what == "begin"; });
    // Grows with the length of the run: 1000 steps need more than 20 gestures.
    EXPECT_GT(begins, steps / 50);
    std::cout << "storm with seed " << seed << ": " << steps << " actions, " << begins
              << " gestures\n";
}

} // namespace trv::vst3::test
