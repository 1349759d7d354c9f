/*
 * Drives the editor with simulated presses, drags, wheel turns and keys, then checks the parameter
 * values and the begin, perform and end calls that the component handler recorded. A new editor
 * starts with its lock on, which makes dragged and wheeled values snap to tenths, and a click on
 * the lock toggles that. Values set directly on the component add nothing to the recorded calls,
 * so tests use them to choose a starting point.
 */
#include "EditorFixture.h"

#include "RuntimeValues.h"
#include "zel/native_bridge/Input.h"
#include "zel/platform/Event.h"

using namespace Steinberg;
using zel::platform::kControlKeyMask;
using zel::platform::kShiftKeyMask;
using Log = std::vector<std::string>;

namespace trv::vst3::test {
namespace {

constexpr float kLockX = 480, kLockY = 680;
constexpr float kGainX = 420, kGainY = 472;

class EditorInteraction : public EditorTest {
protected:
    void unlock() { click(kLockX, kLockY); }
};

TEST_F(EditorInteraction, UnlockedDragsMoveByTheDistanceAndShiftMakesThemFine) {
    unlock();
    // Each unit upwards adds 0.005, so 20 units take 0.5 to 0.6; with Shift the same path adds a
    // tenth of that, 0.01.
    for (const auto& [flags, expected] :
         {std::pair{std::uint64_t{0}, 0.6}, std::pair{kShiftKeyMask, 0.51}}) {
        component()->setParamNormalized(0, 0.5);
        handler->calls.clear();
        press(kGainX, kGainY);
        moveTo(kGainX, kGainY - 20, flags);
        release(kGainX, kGainY - 20);
        EXPECT_NEAR(value(0), expected, 1e-12);
        EXPECT_EQ(handler->log(), (Log{"begin 0", "perform 0", "end 0"}));
        EXPECT_EQ(handler->calls[1].value, value(0)); // the value stored
    }
}

TEST_F(EditorInteraction, LockedDragsSnapAndAccumulateSlowMovements) {
    EXPECT_EQ(value(0), kRuntimeDefaults[trv::Parameter::gain]);
    press(kGainX, kGainY);
    // The default is about 0.7868, so one unit gives a raw 0.7918, which snaps to 0.8.
    moveTo(kGainX, kGainY - 1);
    EXPECT_DOUBLE_EQ(value(0), 0.8);
    // One unit a step: raw 0.7918 + 0.005 each; 0.9 only once it passes 0.85.
    std::vector<double> seen;
    // The raw position has to be carried from move to move. If each move started from the snapped
    // 0.8, one unit would give 0.805, snap back to 0.8 and never get further. Entry i of seen
    // belongs to a drag of i + 2 units.
    for (int step = 2; step <= 14; ++step) {
        moveTo(kGainX, kGainY - step);
        seen.push_back(value(0));
    }
    EXPECT_EQ(seen.front(), 0.8);
    EXPECT_EQ(seen.back(), 0.9);
    EXPECT_EQ(seen[10], 0.8); // raw 0.8468 at 12 units
    EXPECT_EQ(seen[11], 0.9); // raw 0.8518 at 13 units
    release(kGainX, kGainY - 14);
    EXPECT_EQ(handler->log().back(), "end 0");
}

TEST_F(EditorInteraction, LockedWheelStepsByNotchesFromTheGrid) {
    wheel(kGainX, kGainY, 1, false); // one notch up from the default
    EXPECT_DOUBLE_EQ(value(0), 0.9);
    // From about 0.7868 a notch down gives 0.7, not 0.6868: the value is put on the grid first, at
    // 0.8, and then moves by 0.1.
    component()->setParamNormalized(0, kRuntimeDefaults[trv::Parameter::gain]);
    wheel(kGainX, kGainY, -1, false);
    EXPECT_DOUBLE_EQ(value(0), 0.7);

    component()->setParamNormalized(5, 0.3);
    for (int i = 0; i < 2; ++i) {
        // A precise delta counts 12 to the unit, against 120 to a notch, so the third event
        // completes 40 + 40 + 40 = 120 and moves one step.
        wheel(398, 666, 40.0 / 12, true); // a precise 40: a third of a notch
        EXPECT_DOUBLE_EQ(value(5), 0.3);
    }
    wheel(398, 666, 40.0 / 12, true);
    EXPECT_DOUBLE_EQ(value(5), 0.4);
    wheel(398, 666, 3, false); // 360
    EXPECT_DOUBLE_EQ(value(5), 0.7);
    EXPECT_EQ(handler->log().size(), 6u * 3); // each wheel event one whole gesture
}

TEST_F(EditorInteraction, UnlockedWheelMovesProportionally) {
    unlock();
    const struct {
        double delta;
        bool precise;
        std::uint64_t flags;
        double moved;
    } cases[] = {
        {1, false, 0, 0.01},
        {1, false, kShiftKeyMask, 0.001},
        {2.5, true, 0, 0.0025},
        {-1, false, 0, -0.01},
    };
    // A whole notch of 120 moves 0.01; the precise 2.5 counts as 2.5 * 12 = 30, a quarter of a
    // notch, hence 0.0025.
    for (const auto& c : cases) {
        component()->setParamNormalized(6, 0.5);
        wheel(239, 666, c.delta, c.precise, c.flags);
        EXPECT_NEAR(value(6), 0.5 + c.moved, 1e-12) << c.delta;
    }
    wheel(10, 10, 1, false); // outside every control
    EXPECT_NEAR(value(6), 0.49, 1e-12);
}

TEST_F(EditorInteraction, BodyPressesJumpTheThumbToThePointer) {
    // The value is (x - 185) / 150: x = 300 gives 115 / 150, about 0.767, which the lock rounds to
    // 0.8, while x = 260 gives 0.5 either way.
    const struct {
        float x;
        bool locked;
        double expected;
    } cases[] = {{260, false, 0.5}, {300, false, 115.0 / 150}, {260, true, 0.5}, {300, true, 0.8}};
    for (const auto& c : cases) {
        if (!c.locked)
            unlock();
        click(c.x, 490);
        EXPECT_NEAR(value(1), c.expected, 1e-12) << c.x << (c.locked ? " locked" : "");
        if (!c.locked)
            unlock(); // lock again
    }
}

TEST_F(EditorInteraction, DoubleClicksAndControlClicksReset) {
    component()->setParamNormalized(0, 0.2);
    // The first press of the pair opens and closes a gesture without a value; only the second,
    // with click count 2, performs the reset.
    press(kGainX, kGainY, 0, 1);
    release(kGainX, kGainY);
    press(kGainX, kGainY, 0, 2);
    release(kGainX, kGainY);
    EXPECT_EQ(value(0), kRuntimeDefaults[trv::Parameter::gain]);
    EXPECT_EQ(handler->log(), (Log{"begin 0", "end 0", "begin 0", "perform 0", "end 0"}));

    component()->setParamNormalized(5, 0.3);
    click(398, 666, kControlKeyMask);
    EXPECT_EQ(value(5), 1.0);

    // LO-FI and the lock toggle on each of the two presses; Control changes nothing there.
    click(100, 660);
    click(100, 660, 0, 2);
    EXPECT_EQ(value(3), 0.0);
    click(100, 660, kControlKeyMask);
    EXPECT_EQ(value(3), 1.0);
    unlock();
    click(kLockX, kLockY, 0, 2);
    handler->calls.clear();
    component()->setParamNormalized(0, 0.5);
    press(kGainX, kGainY);
    moveTo(kGainX, kGainY - 3);
    EXPECT_DOUBLE_EQ(value(0), 0.5); // locked: 0.515 snaps back to 0.5
    release(kGainX, kGainY - 3);
}

TEST_F(EditorInteraction, ModeButtonsAreOneStepEdits) {
    click(150, 350);
    click(250, 350);
    click(350, 350);
    EXPECT_EQ(handler->performed(7), (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(handler->log().size(), 9u);
    click(10, 10); // nothing there
    EXPECT_EQ(handler->log().size(), 9u);
}

TEST_F(EditorInteraction, LosingCaptureClosesTheGesture) {
    press(kGainX, kGainY);
    ASSERT_NE(GetCapture(), nullptr);
    ReleaseCapture(); // what a host's grab, or another window taking capture, does
    EXPECT_EQ(handler->log(), (Log{"begin 0", "end 0"}));
    const double before = value(0);
    // Moves after the gesture is closed have to be ignored, so neither the value nor the log
    // changes.
    moveTo(kGainX, kGainY - 50);
    EXPECT_EQ(value(0), before);
    EXPECT_EQ(handler->log().size(), 2u);
}

TEST_F(EditorInteraction, EveryKeyGoesToTheHostEvenDuringADrag) {
    press(kGainX, kGainY);
    ZelWindow* window = GetCapture(); // the editor's, captured for the drag
    ASSERT_NE(window, nullptr);
    SetFocus(window);
    ASSERT_EQ(GetFocus(), window);
    for (std::uint16_t code : {zel::platform::kKeyReturn, zel::platform::kKeyUp,
                               zel::platform::kKeyOther, zel::platform::kKeySpace})
        key(code);
    release(kGainX, kGainY);
    EXPECT_EQ(service->passedKeys().size(), 4u);
    // Focus was set through a global call that the fixture does not undo.
    SetFocus(nullptr);
}

} // namespace
} // namespace trv::vst3::test
