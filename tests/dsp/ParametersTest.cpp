/*
 * Checks how normalized parameter values become decibels, smoother targets, shelf coefficients and
 * fade counters, and what construction and reset do to that state. Values go in through
 * setParameter, setParameters or setBypass, and ProcessorTestAccess exposes the internals they
 * change. Many comparisons are exact, so the expected expressions must keep the same constants and
 * order of operations as the processor. Several tests depend on call order, because fades and
 * resets act on what earlier calls left behind.
 */
#include "Processor.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using trv::Parameter;
using P = trv::Processor;
using A = trv::ProcessorTestAccess;
// NaN compares unequal even to itself, so an exact check fails if one slips through a mapping.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ControlMappings, StaticFunctions) {
    struct Case {
        double x, clamped, input, body;
    };
    // Input maps as -96 + 120x and body as -10 + 10x, both after clamping: 0.8 gives 0 dB and -2
    // dB. NaN counts as 0, so it lands at the bottom of each range.
    for (const Case& c : {Case{kNaN, 0.0, -96.0, -10.0}, Case{-0.5, 0.0, -96.0, -10.0},
                          Case{0.0, 0.0, -96.0, -10.0}, Case{0.8, 0.8, 0.0, -2.0},
                          Case{1.0, 1.0, 24.0, 0.0}, Case{3.0, 1.0, 24.0, 0.0}}) {
        EXPECT_EQ(P::clampNormalized(c.x), c.clamped) << c.x;
        EXPECT_EQ(P::inputDecibels(c.x), c.input) << c.x;
        EXPECT_EQ(P::bodyDecibels(c.x), c.body) << c.x;
    }
    EXPECT_EQ(P::gainDecibels(1.0), 36.0);
    EXPECT_EQ(P::gainDecibels(kNaN), 0.0);
    // The gain curve is a power law, not a line: half travel gives about 15.7 dB rather than 18.
    EXPECT_EQ(P::gainDecibels(0.5), 36.0 * std::pow(0.5, 1.2));
    EXPECT_EQ(P::dbToLinear(20.0), std::exp(20.0 * 0.1151292546497));
}

TEST(ControlMappings, DriveDetentIsExact) {
    P p(44100.0);
    // On the curve this position is 27 dB, whose linear gain is about 22.38721. The processor
    // gives the rounded 22.3872 for this exact double.
    p.setParameter(Parameter::gain, 0.7868361902876972);
    EXPECT_EQ(A::driveSmoother(p).target, 22.3872);
    // The next representable double must fall back to the formula, so the detent is a single value
    // and not a small range around it.
    const double nextUp = std::nextafter(0.7868361902876972, 1.0);
    p.setParameter(Parameter::gain, nextUp);
    EXPECT_EQ(A::driveSmoother(p).target, std::exp(36.0 * std::pow(nextUp, 1.2) * 0.1151292546497));
    EXPECT_NE(A::driveSmoother(p).target, 22.3872);
    p.setParameter(Parameter::gain, 1.0);
    EXPECT_EQ(A::driveSmoother(p).target, 63.09573444801415);
    p.setParameter(Parameter::gain, 0.0);
    EXPECT_EQ(A::driveSmoother(p).target, 1.0);
}

TEST(ControlMappings, BodyShelfGainAndDetent) {
    struct Case {
        double x, gain;
    };
    for (const Case& c :
         {Case{0.8250095620788229, 0.8175320379}, Case{0.0, 0.31622776601684516}, Case{1.0, 1.0}}) {
        P p(48000.0);
        // This has to be a reference: the history planted here is in the processor's own shelf,
        // where setParameter could overwrite it.
        P::Biquad& shelf = A::channel(p, 1).bodyShelf;
        shelf.x1 = 0.25;
        shelf.y2 = -0.5;
        p.setParameter(Parameter::body, c.x);
        // The detent at 0.825... is about -1.75 dB, a gain near 0.81753; position 0 is -10 dB, a
        // gain of 0.3162.
        const P::Biquad expected = P::makeLowShelf(320.0, 0.5, c.gain, 48000.0);
        for (int ch = 0; ch < 2; ++ch) {
            const P::Biquad& b = A::channel(p, ch).bodyShelf;
            EXPECT_EQ(b.b0, expected.b0) << c.x;
            EXPECT_EQ(b.b1, expected.b1);
            EXPECT_EQ(b.b2, expected.b2);
            EXPECT_EQ(b.a1, expected.a1);
            EXPECT_EQ(b.a2, expected.a2);
        }
        EXPECT_EQ(shelf.x1, 0.25) << "the shelf keeps its history";
        EXPECT_EQ(shelf.y2, -0.5);
    }
    // Flat at 0 dB.
    P p(44100.0);
    p.setParameter(Parameter::body, 1.0);
    EXPECT_EQ(A::channel(p, 0).bodyShelf.b0, 1.0);
    // Equal numerator and denominator terms cancel, which is what makes the shelf flat.
    EXPECT_EQ(A::channel(p, 0).bodyShelf.b1, A::channel(p, 0).bodyShelf.a1);
}

TEST(ControlMappings, InputGainAndMixTargets) {
    struct Case {
        double x, target;
    };
    // The targets are linear gains: 0.8 is 0 dB, 0 is -96 dB and 1 is +24 dB. The bottom of the
    // range is therefore very quiet but not silent.
    for (const Case& c :
         {Case{0.8, 1.0}, Case{0.0, 1.584893192461462e-05}, Case{1.0, 15.848931924610264}}) {
        P p(44100.0);
        p.setParameter(Parameter::inputGain, c.x);
        EXPECT_EQ(A::inputGainSmoother(p).target, c.target) << c.x;
    }
    P p(44100.0);
    // Clamping happens before the value is stored, so parameters() and the smoother target agree
    // even for NaN.
    p.setParameter(Parameter::mix, kNaN);
    EXPECT_EQ(p.parameters().mix, 0.0);
    EXPECT_EQ(A::mixSmoother(p).target, 0.0);
    p.setParameter(Parameter::mix, 1.5);
    EXPECT_EQ(p.parameters().mix, 1.0);
    p.setParameter(Parameter::slay, -0.1);
    EXPECT_EQ(p.parameters().slay, 0.0);
}

TEST(ControlMappings, SwitchEdgesArmFadesOnce) {
    P p(44100.0);
    EXPECT_EQ(p.state().loFiFade, 2000) << "constructed fading the lo-fi out";
    EXPECT_FALSE(p.state().loFiOn);
    p.setParameter(Parameter::loFi, 1.0);
    // Switching on restarts the counter at 1, and each processed frame adds one, so the two frames
    // below bring it to 3.
    EXPECT_EQ(p.state().loFiFade, 1);
    float buffer[2] = {};
    p.processMono(buffer, buffer, 2);
    EXPECT_EQ(p.state().loFiFade, 3);
    p.setParameter(Parameter::loFi, 1.0);
    EXPECT_EQ(p.state().loFiFade, 3) << "a second 'on' does not re-arm";
    p.setParameter(Parameter::loFi, 0.49);
    EXPECT_EQ(p.state().loFiFade, 3) << "switching off leaves the counter";
    EXPECT_FALSE(p.state().loFiOn);

    // Module On starts on, yet its first application re-arms the fade.
    P q(44100.0);
    EXPECT_TRUE(q.state().moduleOn);
    // The stored previous value starts as off although the module is on, so the first "on" counts
    // as an edge.
    EXPECT_FALSE(A::moduleOnPrevious(q));
    q.setParameter(Parameter::moduleOn, 0.5);
    EXPECT_EQ(q.state().moduleFade, 1);
    q.setParameter(Parameter::moduleOn, 0.9);
    EXPECT_EQ(q.state().moduleFade, 1);
    q.setParameter(Parameter::moduleOn, 0.2);
    EXPECT_FALSE(q.state().moduleOn);
    EXPECT_EQ(q.state().moduleFade, 1);
}

TEST(ControlMappings, BypassAndUnknownIdentifiers) {
    P p(44100.0);
    const trv::ProcessorState before = p.state();
    const trv::Parameters values = p.parameters();
    p.setParameter(static_cast<Parameter>(0x70727374), 0.3); // 'prst'
    // 8 is one past the highest ordinary ID; like the preset tag it must change no value and arm
    // no fade.
    p.setParameter(static_cast<Parameter>(8), 0.3);
    EXPECT_TRUE(A::sameParameters(values, p.parameters()));
    EXPECT_EQ(p.state().loFiFade, before.loFiFade);
    p.setParameter(Parameter::bypass, 0.5);
    EXPECT_TRUE(p.parameters().bypass);
    p.setParameter(Parameter::bypass, 0.4999);
    EXPECT_FALSE(p.parameters().bypass);
    p.setBypass(true);
    EXPECT_TRUE(p.parameters().bypass);
}

TEST(ControlMappings, SetParametersMatchesSingleCalls) {
    trv::Parameters v;
    v.gain = 0.3;
    // NaN, 2.0 and -1.0 are out of range on purpose: the bulk call must clamp them as the single
    // calls do.
    v.body = kNaN;
    v.slay = 0.4;
    v.loFi = 2.0;
    v.moduleOn = -1.0;
    v.mix = 0.6;
    v.inputGain = 0.7;
    v.meterMode = 0.9;
    v.bypass = true;
    P a(44100.0), b(44100.0);
    a.setParameters(v);
    b.setParameter(Parameter::gain, v.gain);
    b.setParameter(Parameter::body, v.body);
    b.setParameter(Parameter::slay, v.slay);
    b.setParameter(Parameter::loFi, v.loFi);
    b.setParameter(Parameter::moduleOn, v.moduleOn);
    b.setParameter(Parameter::mix, v.mix);
    b.setParameter(Parameter::inputGain, v.inputGain);
    b.setParameter(Parameter::meterMode, v.meterMode);
    b.setBypass(true);
    EXPECT_TRUE(A::sameParameters(a.parameters(), b.parameters()));
    EXPECT_TRUE(A::sameState(a.state(), b.state()));
    // A NaN body that reached the coefficients would fail here too, since NaN never equals NaN.
    EXPECT_EQ(A::channel(a, 0).bodyShelf.b0, A::channel(b, 0).bodyShelf.b0);
    EXPECT_EQ(A::driveSmoother(a).target, A::driveSmoother(b).target);
    EXPECT_EQ(A::inputGainSmoother(a).target, A::inputGainSmoother(b).target);
}

TEST(Lifecycle, ConstructionAndReset) {
    P bad(kNaN);
    // A rate that is NaN or negative falls back to 44100 at construction, as there is no earlier
    // rate to keep.
    EXPECT_EQ(bad.state().sampleRate, 44100.0);
    EXPECT_EQ(P(-1.0).state().sampleRate, 44100.0);

    P p(48000.0);
    // A one-pole coefficient for a 5 Hz corner, 1 - exp(-2π·5/fs), about 0.00065 at 48000 Hz.
    EXPECT_EQ(A::inputGainSmoother(p).coeff, 1.0 - std::exp(5.0 * -6.283185307179586 / 48000.0));
    EXPECT_EQ(A::driveSmoother(p).target, 22.3872);
    EXPECT_EQ(A::channel(p, 0).gain, 1.0);

    // Run some signal so that every piece of state moves.
    p.setParameter(Parameter::loFi, 1.0);
    std::vector<double> l(4000), r(4000);
    for (std::size_t i = 0; i < l.size(); ++i) {
        l[i] = std::sin(i * 0.05);
        r[i] = std::cos(i * 0.03);
    }
    p.processStereo(l.data(), r.data(), l.data(), r.data(), l.size());
    // These are read before the reset because it must leave them unchanged.
    const double drive = A::driveSmoother(p).current;
    const double driveCoeff = A::driveSmoother(p).coeff;
    const std::int32_t loFiFade = p.state().loFiFade;
    // A drive of 0 would make the check after the reset pass even if reset cleared it.
    ASSERT_GT(drive, 0.0);

    p.reset(0.0);
    EXPECT_EQ(p.state().sampleRate, 48000.0) << "a rate that is not positive keeps the old one";
    EXPECT_EQ(p.state().inputGain, 0.0);
    EXPECT_EQ(p.state().mix, 0.0);
    EXPECT_EQ(p.state().drive, drive) << "reset leaves the drive smoother alone";
    EXPECT_EQ(p.state().loFiFade, loFiFade);
    EXPECT_EQ(p.state().levelMeter, 0.0);
    EXPECT_EQ(p.state().reductionMeter, 0.0);
    for (int ch = 0; ch < 2; ++ch) {
        const P::ChannelState& c = A::channel(p, ch);
        // Channel gain returns to 1, meaning no reduction, while the filter histories and the
        // detector return to 0.
        EXPECT_EQ(c.gain, 1.0);
        EXPECT_EQ(c.lowSplitA.state, 0.0);
        EXPECT_EQ(c.highCutB.state, 0.0);
        EXPECT_EQ(c.presence.y1, 0.0);
        EXPECT_EQ(c.detectorShelf.x1, 0.0);
        EXPECT_EQ(c.bodyShelf.y2, 0.0);
        EXPECT_EQ(c.detector.value, 0.0);
        EXPECT_EQ(c.detector.holdCounter, 0);
    }

    p.reset(96000.0);
    EXPECT_EQ(p.state().sampleRate, 96000.0);
    // The hold time is kept in samples, so a new rate has to recompute it along with the smoother
    // coefficients.
    EXPECT_EQ(A::channel(p, 1).detector.holdSamples, 1261);
    EXPECT_EQ(A::mixSmoother(p).coeff, 1.0 - std::exp(5.0 * -6.283185307179586 / 96000.0));
    // The drive smoother therefore still uses the coefficient computed for 48000 Hz, although the
    // mix smoother above has moved to 96000 Hz.
    EXPECT_EQ(A::driveSmoother(p).coeff, driveCoeff) << "drive keeps the construction rate";
}

} // namespace
