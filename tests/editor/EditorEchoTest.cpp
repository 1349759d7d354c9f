// Knob drags in a host that echoes the performed values back through the processor one step
// late, on the editor's thread and on an audio thread of its own: a gesture continues from what
// it set last, never from the older value read back.
#include "EditorFixture.h"

#include "AudioThread.h"
#include "EchoingHandler.h"

#include "zel/design/ManualDetent.h"
#include "zel/platform/Event.h"

#include <cmath>
#include <memory>

using namespace Steinberg;
using zel::design::ManualDetent;
using zel::platform::kShiftKeyMask;

namespace trv::vst3::test {
namespace {

constexpr float kLockX = 480, kLockY = 680;
constexpr float kGainX = 420, kGainY = 472;
constexpr double kStart = 0.2213; // no step lands on a rounding boundary of the grid
constexpr int kSteps = 100;

class EditorWithEchoingHost : public EditorTest {
protected:
    // 100 moves of one unit up on GAIN from kStart; the values the host heard, in order.
    std::vector<double> drag(EchoingHandler& echo, bool locked, std::uint64_t flags) {
        component()->setParamNormalized(0, kStart);
        if (!locked)
            click(kLockX, kLockY);
        press(kGainX, kGainY);
        for (int step = 1; step <= kSteps; ++step)
            moveTo(kGainX, kGainY - step, flags);
        release(kGainX, kGainY - kSteps);
        if (!locked)
            click(kLockX, kLockY);
        EXPECT_EQ(echo.begins, 1);
        EXPECT_EQ(echo.ends, 1);
        return echo.performed;
    }

    // Each step's value as the detent's rule gives it for a drag nobody interferes with.
    static void expectSteps(const std::vector<double>& performed, bool locked, double perUnit) {
        ASSERT_EQ(performed.size(), std::size_t(kSteps));
        for (int step = 1; step <= kSteps; ++step) {
            const double raw = kStart + step * perUnit;
            const double expected = locked ? ManualDetent::snap(raw) : raw;
            if (std::fabs(performed[step - 1] - expected) > 1e-9) {
                ADD_FAILURE() << "step " << step << ": " << performed[step - 1] << ", not "
                              << expected;
                return;
            }
        }
    }

    struct Case {
        const char* what;
        bool locked;
        std::uint64_t flags;
        double perUnit;
        double end;
    };
    static constexpr Case kCases[] = {
        {"unlocked", false, 0, 0.005, kStart + 0.5},
        {"unlocked with Shift", false, kShiftKeyMask, 0.0005, kStart + 0.05},
        {"locked", true, 0, 0.005, 0.7},
        {"locked with Shift", true, kShiftKeyMask, 0.0005, 0.3},
    };
};

TEST_F(EditorWithEchoingHost, DragsContinueFromTheirOwnValueWhenTheEchoComesOneStepLate) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto echo = owned(new EchoingHandler([&](Vst::ParamID id, double value) {
            driver->queue(id, value);
            driver->run(32);
        }));
        component()->setComponentHandler(echo);
        const std::vector<double> performed = drag(*echo, c.locked, c.flags);
        expectSteps(performed, c.locked, c.perUnit);
        ASSERT_FALSE(performed.empty());
        EXPECT_NEAR(performed.back(), c.end, 1e-9);
        EXPECT_EQ(value(0), performed.back()); // the last echo came with the end
    }
}

TEST_F(EditorWithEchoingHost, DragsContinueFromTheirOwnValueWhenTheAudioThreadEchoes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<double> performed;
        // The echo is late, but never later than one step.
        auto audio = std::make_unique<AudioThread>([&](const AudioThread::Changes& changes) {
            for (const auto& [id, value] : changes)
                driver->queue(id, value);
            driver->run(32);
        });
        auto echo = owned(
            new EchoingHandler([&](Vst::ParamID id, double value) { audio->deliver(id, value); }));
        component()->setComponentHandler(echo);
        performed = drag(*echo, c.locked, c.flags);
        audio.reset();
        component()->setComponentHandler(handler);
        expectSteps(performed, c.locked, c.perUnit);
        ASSERT_FALSE(performed.empty());
        EXPECT_NEAR(performed.back(), c.end, 1e-9);
        EXPECT_EQ(value(0), performed.back());
    }
}

} // namespace
} // namespace trv::vst3::test
