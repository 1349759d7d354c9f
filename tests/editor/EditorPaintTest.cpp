/*
 * Checks the text, needle angles and pixels the panel shows. The first tests call the value and
 * meter functions directly; the rest publish a meter reading or set a parameter on a real
 * component, let the editor paint through the fixture's repaint, and look at single pixels. The
 * last test compares whole pictures: an editor that has been painting all along against one
 * created for the occasion. Parameter and reading come from separate sources, so the needle moves
 * only when the reading is recent and its mode fits the selected one.
 */
#include "ComponentTestAccess.h"
#include "EditorFixture.h"
#include "MeterDisplay.h"
#include "ValueText.h"

#include "zel/platform/Image.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace trv::vst3::test {
namespace {

using trv::editor::needleAngle;
using trv::editor::readingIsCurrent;
using trv::editor::valueText;

TEST(ValueTextTest, DefaultsReadAsThePanelShowsThem) {
    const struct {
        Vst::ParamID id;
        double value;
        const wchar_t* text;
    } cases[] = {
        {2, kRuntimeDefaults[trv::Parameter::slay], L"100%"},
        {0, kRuntimeDefaults[trv::Parameter::gain], L"27.0 dB"},
        {6, kRuntimeDefaults[trv::Parameter::inputGain], L"0.0 dB"},
        {5, kRuntimeDefaults[trv::Parameter::mix], L"100%"},
        {1, kRuntimeDefaults[trv::Parameter::body], L"-1.7 dB"},
        {5, 0.995, L"100%"},
        {2, 0.004, L"0%"},
        {6, 0.0, L"-96.0 dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueText(c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST(MeterDisplayTest, NeedleFollowsTheMarksAndRestsWithoutACurrentReading) {
    // Angles run from 210 at rest to 330 at full scale, and the marks are not evenly spaced: -12
    // to -6 turns the needle 12 degrees, 0 to 4 turns it 24. Values past either end stop there, as
    // 25 does at 330 and -3 at 210, and NaN rests.
    const struct {
        std::int32_t mode;
        double db;
        double angle;
    } cases[] = {
        {kMeterModeIn, -6, 246},
        {kMeterModeIn, -30, 210},
        {kMeterModeIn, -12, 234},
        {kMeterModeOut, 0, 258},
        {kMeterModeOut, 4, 282},
        {kMeterModeOut, 20, 330},
        {kMeterModeGainReduction, 25, 330},
        {kMeterModeGainReduction, 10, 270},
        {kMeterModeGainReduction, -3, 210},
        {kMeterModeIn, std::nan(""), 210},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(needleAngle(true, c.mode, c.db), c.angle, 1e-9) << c.mode << " " << c.db;
    EXPECT_EQ(needleAngle(false, kMeterModeIn, -6), 210);

    // The last field is the time of the reading. An age of 500 still counts and 501 does not, and
    // a reading with time 0 is not current, even though its age here is only 10.
    const MeterReading fresh{-6, kMeterModeIn, 1000};
    EXPECT_TRUE(readingIsCurrent(fresh, kMeterModeIn, 1500));
    EXPECT_FALSE(readingIsCurrent(fresh, kMeterModeIn, 1501));            // stale
    EXPECT_FALSE(readingIsCurrent(fresh, kMeterModeGainReduction, 1000)); // another mode
    EXPECT_FALSE(readingIsCurrent(MeterReading{-6, kMeterModeIn, 0}, kMeterModeIn, 10));
    EXPECT_FALSE(readingIsCurrent(std::nullopt, kMeterModeIn, 10));
    // A limit belongs to the mode above it: 0.25 is already Gain Reduction, 0.75 already Out.
    EXPECT_EQ(meterModeOf(0.2499), kMeterModeIn);
    EXPECT_EQ(meterModeOf(0.25), kMeterModeGainReduction);
    EXPECT_EQ(meterModeOf(0.75), kMeterModeOut);
}

class EditorPaint : public EditorTest {
protected:
    // The needle's pivot and a point on it 100 design units out, in base units: the meter's
    // 334 by 182 design space is scaled uniformly into (43, 78, 434, 237) and centred.
    static std::pair<float, float> onNeedle(double degrees) {
        // The width decides: 434 / 334 is about 1.2994 and 237 / 182 about 1.3022, so left stays
        // 43 and top becomes about 78.25. At 210 degrees the point falls near (147.5, 236.8), up
        // and to the left of the pivot, since y grows downwards.
        const double k = std::min(434.0 / 334, 237.0 / 182);
        const double left = 43 + (434 - 334 * k) / 2, top = 78 + (237 - 182 * k) / 2;
        const double a = degrees * M_PI / 180;
        return {float(left + k * (167 + 100 * std::cos(a))),
                float(top + k * (172 + 100 * std::sin(a)))};
    }
    bool needleAt(double degrees) {
        const auto [x, y] = onNeedle(degrees);
        const Pixel p = pixel(x, y);
        return p.r > 180 && p.g > 180 && p.b > 180;
    }
    // What a fresh editor of the same component paints now, at the fixture editor's content scale,
    // in a host view of its own as large as the fixture's, its detents unlocked or not.
    std::vector<std::uint8_t> freshPaint(float contentScale, bool unlocked) {
        zel::platform::HeadlessViewService& service = *this->service;
        zel::platform::View* other = service.createHostView({520, 764});
        // The same component feeds both editors, so parameters and the meter reading are shared;
        // the lock is each editor's own state and has to be repeated by a click.
        IPtr<IPlugView> fresh = makeEditor(component());
        FUnknownPtr<IPlugViewContentScaleSupport>(fresh)->setContentScaleFactor(contentScale);
        std::vector<std::uint8_t> pixels;
        if (attach(fresh, other) == kResultOk) {
            if (unlocked) {
                // mouse() applies the fixture's scale, so the caller must have set it to match
                // contentScale.
                service.sendEvent(other, mouse(zel::platform::EventType::mouseDown, 480, 684));
                service.sendEvent(other, mouse(zel::platform::EventType::mouseUp, 480, 684));
            }
            service.advanceClock(0.04);
            if (zel::platform::Image* shot = service.display(other)) {
                // The pixels are copied before the picture they lie in is released.
                const auto* data = static_cast<const std::uint8_t*>(zel::platform::imageData(shot));
                pixels.assign(data, data + zel::platform::imageBytesPerRow(shot) *
                                               zel::platform::imageHeight(shot));
                zel::platform::release(shot);
            }
            fresh->removed();
        }
        service.release(other);
        // Stays empty when attaching fails, which the caller sees as a size mismatch.
        return pixels;
    }
    // A lit cyan button's body is blue-green; an unlit one grey.
    bool lit(float x, float y) {
        const Pixel p = pixel(x, y);
        return p.g > p.r + 25;
    }
};

TEST_F(EditorPaint, TheNeedleRestsWithoutAReadingAndFollowsACurrentOne) {
    component()->setParamNormalized(7, 0.0); // In
    repaint();
    EXPECT_TRUE(needleAt(210));
    EXPECT_FALSE(needleAt(246));

    ComponentTestAccess::publishMeter(*component(), -6, kMeterModeIn, meterClockMs());
    repaint();
    EXPECT_TRUE(needleAt(246));
    EXPECT_FALSE(needleAt(210));

    ComponentTestAccess::publishMeter(*component(), -6, kMeterModeIn, meterClockMs() - 600);
    repaint();
    EXPECT_TRUE(needleAt(210)); // stale
}

TEST_F(EditorPaint, AModeButtonLightsAtOnceWhileTheNeedleWaitsForTheProcessor) {
    repaint();
    EXPECT_TRUE(lit(228, 338));  // GR, the default mode
    EXPECT_FALSE(lit(120, 338)); // IN
    // This reading stays recent but belongs to the old mode once IN is pressed: the button follows
    // the parameter, the needle also needs a matching reading.
    ComponentTestAccess::publishMeter(*component(), 6, kMeterModeGainReduction, meterClockMs());
    click(150, 350); // IN
    repaint();
    EXPECT_TRUE(lit(120, 338));
    EXPECT_FALSE(lit(228, 338));
    EXPECT_TRUE(needleAt(210)); // the reading is still the processor's Gain Reduction one
}

TEST_F(EditorPaint, BypassInInModeRestsTheNeedle) {
    driver->queue(7, 0.0);
    driver->queue(kBypassId, 1.0);
    driver->run(256, 0.5);
    component()->setParamNormalized(7, 0.0);
    // Checked first because the next line dereferences the optional. Under bypass there is a
    // reading, but its mode is not the selected In, which is why the needle rests.
    ASSERT_TRUE(component()->readMeter());
    EXPECT_EQ(component()->readMeter()->modeCode, kMeterModeNone);
    repaint();
    EXPECT_TRUE(needleAt(210));

    driver->queue(kBypassId, 0.0);
    for (int block = 0; block < 200; ++block) // a second of a loud tone: the meter rises
        driver->run(256, 0.5);
    EXPECT_EQ(component()->readMeter()->modeCode, kMeterModeIn);
    repaint();
    EXPECT_FALSE(needleAt(210));
}

TEST_F(EditorPaint, TheBodyThumbSitsOnTheTrackAtItsValue) {
    // Track pixels are amber where the thumb is not, and the thumb is grey.
    const auto thumbAt = [&](float x) {
        return pixel(x, 493).r < 100;
    };
    component()->setParamNormalized(1, 0.5);
    repaint();
    // x = 260 is where a click sets 0.5, so the thumb has to sit there and leave the track bare at
    // 310.
    EXPECT_TRUE(thumbAt(260));
    EXPECT_FALSE(thumbAt(310));
    component()->setParamNormalized(1, kRuntimeDefaults[trv::Parameter::body]);
    repaint();
    EXPECT_TRUE(thumbAt(296.25f + 12.5f)); // left edge at about 296.25
    EXPECT_FALSE(thumbAt(260));
}

TEST_F(EditorPaint, ThePanelFillsTheViewAtEveryScale) {
    FUnknownPtr<IPlugViewContentScaleSupport> scaling(editor);
    // The fixture's scale stays 1, so the coordinates below are plain pixels: (389, 572) is the
    // last one of a 390 by 573 editor, and (519, 763) the last one of the host.
    scaling->setContentScaleFactor(1.0f); // 390 by 573 inside the 520 by 764 host
    repaint();
    EXPECT_EQ(pixel(389, 572).a, 255);
    EXPECT_EQ(pixel(0, 0).a, 255);
    EXPECT_EQ(pixel(391, 300).a, 0); // beyond the editor: the host's, never painted
    EXPECT_EQ(pixel(200, 574).a, 0);
    scaling->setContentScaleFactor(2.0f); // 780 by 1146: the host shows its top-left
    repaint();
    EXPECT_EQ(pixel(519, 763).a, 255);
}

// An editor that has painted every state before draws only what changed since; whatever the
// change, its picture is byte for byte that of an editor painting the state for the first time.
TEST_F(EditorPaint, PaintingOnlyWhatChangedShowsWhatAWholePaintShows) {
    using Step = std::pair<const char*, std::function<void()>>;
    // Follows the lock of the fixture's editor across all steps and scales, since a toggle in one
    // round carries over to the next.
    bool unlocked = false;
    const auto reading = [this](double db, std::int32_t mode, std::int64_t age = 0) {
        ComponentTestAccess::publishMeter(*component(), db, mode, meterClockMs() - age);
    };
    // Each step builds on the state the one before left, so the order matters.
    const std::vector<Step> steps = {
        {"nothing changed",
         [] {
         }},
        {"a reading",
         [&] {
             reading(6, kMeterModeGainReduction);
         }},
        {"another reading",
         [&] {
             reading(13.3, kMeterModeGainReduction);
         }},
        {"the same reading",
         [&] {
             reading(13.3, kMeterModeGainReduction);
         }},
        {"past full scale",
         [&] {
             reading(25, kMeterModeGainReduction);
         }},
        {"a knob",
         [&] {
             component()->setParamNormalized(0, 0.2);
         }},
        {"a reading and Body",
         [&] {
             reading(2, kMeterModeGainReduction);
             component()->setParamNormalized(1, 0.9);
         }},
        {"the mode with its reading",
         [&] {
             component()->setParamNormalized(7, 0.0);
             // -30 in In mode is a current reading whose needle stands at 210, the same angle as
             // at rest.
             reading(-30, kMeterModeIn);
         }},
        {"a longer readout",
         [&] {
             reading(-12.25, kMeterModeIn);
         }},
        {"a stale reading",
         [&] {
             reading(-6, kMeterModeIn, 600);
         }},
        {"the lock",
         [&] {
             click(480, 684);
             unlocked = !unlocked;
         }},
        {"LO-FI and Out",
         [&] {
             component()->setParamNormalized(idOf(trv::Parameter::loFi), 1.0);
             component()->setParamNormalized(7, 1.0);
             reading(4, kMeterModeOut);
         }},
    };
    for (float contentScale : {1.0f, 1.3f, 2.0f}) {
        FUnknownPtr<IPlugViewContentScaleSupport>(editor)->setContentScaleFactor(contentScale);
        // Factor 1 draws 520 base units on 390 pixels, hence 0.75; factor 2 gives 1.5. Clicks in
        // the steps and in freshPaint() are placed by this value, so it has to change with the
        // factor.
        scale = 0.75 * contentScale;
        for (const Step& step : steps) {
            step.second();
            repaint();
            const std::vector<std::uint8_t> whole = freshPaint(contentScale, unlocked);
            // Has to stop the test on a mismatch, since the loop indexes both buffers by the size
            // of one.
            ASSERT_EQ(image.size(), whole.size());
            std::size_t differing = 0, first = 0;
            for (std::size_t i = 0; i < image.size(); ++i)
                if (image[i] != whole[i] && differing++ == 0)
                    first = i;
            // With a stride of 2080, a first difference at byte 4170 is reported as row 2, byte
            // 10.
            EXPECT_EQ(differing, 0u) << step.first << " at " << contentScale << ": first at row "
                                     << first / imageStride << ", byte " << first % imageStride;
        }
    }
}

} // namespace
} // namespace trv::vst3::test
