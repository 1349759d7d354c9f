/*
 * Checks the processor's building blocks one at a time, each on a fresh object ticked by hand.
 * Filters and envelopes are set up by a designer or by configure, then their coefficients, outputs
 * and history fields are read directly. EXPECT_EQ on doubles pins results to the last bit, so
 * regrouping an expression or changing its rounding fails here even when the sound would not
 * change. Tolerances appear only where the expectation comes from a separate formula, such as a
 * magnitude in dB or a time constant.
 */
#include "Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using P = trv::Processor;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FlushSubnormal, FlushesOnlyNonzeroSubnormals) {
    // 1e-310 lies below the smallest normal double, about 2.2e-308, so it is subnormal. EXPECT_EQ
    // treats 0.0 and -0.0 as equal, so the sign of a flushed zero is left open.
    EXPECT_EQ(P::flushSubnormal(1e-310), 0.0);
    EXPECT_EQ(P::flushSubnormal(-1e-310), 0.0);
    EXPECT_EQ(P::flushSubnormal(std::numeric_limits<double>::denorm_min()), 0.0);
    // The smallest normal double has to survive, which places the limit exactly: only magnitudes
    // strictly below it are flushed.
    EXPECT_EQ(P::flushSubnormal(2.2250738585072014e-308), 2.2250738585072014e-308);
    EXPECT_EQ(P::flushSubnormal(-2.2250738585072014e-308), -2.2250738585072014e-308);
    EXPECT_EQ(P::flushSubnormal(kInf), kInf);
    EXPECT_TRUE(std::isnan(P::flushSubnormal(kNaN)));
    EXPECT_TRUE(std::signbit(P::flushSubnormal(-0.0))) << "zero passes unchanged, sign included";
}

// Every product and sum is rounded on its own. For these operands either way of fusing the
// low-pass update into a multiply-add would round once and give a different last bit.
TEST(Arithmetic, NoFusedMultiplyAdd) {
    constexpr double kCoeff = 0.56455938733252509;
    constexpr double kState = 0.48555748271869686;
    constexpr double kX = 0.24605265218384229;
    P::LowPass lp;
    lp.coeff = kCoeff;
    lp.state = kState;
    const double x = kX;
    // The volatile intermediates force each product to be rounded and stored as a double, so the
    // compiler cannot contract this reference into the very multiply-add it is meant to rule out.
    volatile double complement = 1.0 - lp.coeff;
    volatile double held = complement * lp.state;
    volatile double fresh = x * lp.coeff;
    const double expected = held + fresh;
    // The fused forms from constant operands, which the compiler folds rounding once: the C
    // library's fma is not fused everywhere (mingw's rounds twice).
    ASSERT_NE(__builtin_fma(kX, kCoeff, (1.0 - kCoeff) * kState), expected);
    // Both fused forms must differ from the expected value, or the final comparison would pass
    // with fusing as well and prove nothing.
    ASSERT_NE(__builtin_fma(1.0 - kCoeff, kState, kX * kCoeff), expected);
    EXPECT_EQ(lp.tick(x), expected);
}

// A default-constructed biquad has to pass its input through and still shift its history: after
// 0.625 and then -3.0, the older value sits in x2 and y2 and the newer output in y1.
TEST(Biquad, IdentityPassesInputAndRecordsIt) {
    P::Biquad b;
    EXPECT_EQ(b.tick(0.625), 0.625);
    EXPECT_EQ(b.x1, 0.625);
    EXPECT_EQ(b.tick(-3.0), -3.0);
    EXPECT_EQ(b.x2, 0.625);
    EXPECT_EQ(b.y1, -3.0);
    EXPECT_EQ(b.y2, 0.625);
}

// At a gain of 1 the numerator and denominator must come out bit for bit the same, so they cancel
// at every frequency. The designed filter also starts with cleared history.
TEST(Biquad, LowShelfWithUnityGainIsFlat) {
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        const P::Biquad b = P::makeLowShelf(320.0, 0.5, 1.0, fs);
        EXPECT_EQ(b.b0, 1.0);
        EXPECT_EQ(b.b1, b.a1);
        EXPECT_EQ(b.b2, b.a2);
        EXPECT_EQ(b.x1, 0.0);
        EXPECT_EQ(b.y2, 0.0);
    }
}

// Magnitude of a biquad's response at frequency f.
double magnitudeDb(const P::Biquad& b, double f, double fs) {
    // The response is evaluated on the unit circle, with w as the phase advance per sample in
    // radians.
    const double w = 2.0 * M_PI * f / fs;
    const double nr = b.b0 + b.b1 * std::cos(w) + b.b2 * std::cos(2 * w);
    const double ni = -b.b1 * std::sin(w) - b.b2 * std::sin(2 * w);
    // The leading 1.0 stands for a0, so the stored coefficients must already be divided by it, and
    // a1 and a2 carry the sign they have in the denominator 1 + a1 z^-1 + a2 z^-2.
    const double dr = 1.0 + b.a1 * std::cos(w) + b.a2 * std::cos(2 * w);
    const double di = -b.a1 * std::sin(w) - b.a2 * std::sin(2 * w);
    // The ratio is one of squared magnitudes, so a factor of 10 gives the same dB as 20 on the
    // magnitudes and saves the square roots.
    return 10.0 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

TEST(Biquad, ShelfAndPeakGainsSitWhereDesigned) {
    const double fs = 44100.0;
    // The shelf's gain below the corner is the linear gain itself.
    EXPECT_NEAR(magnitudeDb(P::makeLowShelf(120.0, 0.5, 0.501187, fs), 1.0, fs), -6.0, 0.01);
    // 20 * log10(0.8175320379) is -1.75 dB; 1 Hz is far enough below the corner for the shelf to
    // be fully reached, as 15 kHz below is far enough above it to read 0 dB.
    EXPECT_NEAR(magnitudeDb(P::makeLowShelf(320.0, 0.5, 0.8175320379, fs), 1.0, fs), -1.75, 0.01);
    EXPECT_NEAR(magnitudeDb(P::makeLowShelf(120.0, 0.5, 0.501187, fs), 15000.0, fs), 0.0, 0.01);
    // At the centre frequency the peak reaches its full linear gain: 20 * log10(1.7783) is 5 dB.
    EXPECT_NEAR(magnitudeDb(P::makePeak(3500.0, 0.6, 1.7783, fs), 3500.0, fs), 5.0, 0.01);
    const P::Biquad peak = P::makePeak(3500.0, 0.6, 1.7783, fs);
    EXPECT_EQ(peak.a1, peak.b1);
}

TEST(PeakHoldEnvelope, ConfigurationAtCommonRates) {
    struct Case {
        double fs;
        std::int32_t hold;
    };
    // The hold is a fixed time turned into whole samples: 579 / 44100, 630 / 48000 and 1261 /
    // 96000 are each about 13.1 ms.
    for (const Case& c : {Case{44100.0, 579}, Case{48000.0, 630}, Case{96000.0, 1261}}) {
        P::PeakHoldEnvelope e;
        // Nonzero history is planted first so that a configure that cleared it would be noticed.
        e.value = 0.5;
        e.holdCounter = 7;
        e.configure(c.fs);
        EXPECT_EQ(e.holdSamples, c.hold) << c.fs;
        EXPECT_EQ(e.value, 0.5) << "configure keeps the history";
        EXPECT_EQ(e.holdCounter, 7);
    }
    P::PeakHoldEnvelope e;
    e.configure(44100.0);
    EXPECT_EQ(e.attackCoeff, 0.12552911034406844);
    EXPECT_EQ(e.releaseCoeff, 0.000809418774057713);
}

TEST(PeakHoldEnvelope, ImpulseRisesHoldsThenDecays) {
    P::PeakHoldEnvelope e;
    e.configure(44100.0);
    // From a zero state one tick of 1.0 yields the attack coefficient itself.
    const double peak = e.tick(1.0);
    EXPECT_EQ(peak, 0.12552911034406844);
    // The peak stands for exactly holdSamples ticks, 579 at this rate; the tick after those is the
    // first to decay.
    for (int i = 0; i < 579; ++i) {
        ASSERT_EQ(e.tick(0.0), peak) << "tick " << i;
    }
    double expected = peak;
    for (int i = 0; i < 100; ++i) {
        // The reference is built up step by step rather than with pow, so that it gathers the same
        // rounding as the envelope.
        expected = expected * (1.0 - e.releaseCoeff);
        ASSERT_EQ(e.tick(0.0), expected) << "decay tick " << i;
    }
}

TEST(PeakHoldEnvelope, InputBelowFloorCountsAsSilence) {
    P::PeakHoldEnvelope e;
    e.configure(44100.0);
    // An envelope that followed the 1e-5 input would level off near 1e-5 and never get below 1e-6,
    // so the final check shows that the input was taken as zero.
    e.value = 2e-5;
    for (int i = 0; i < 200000; ++i) {
        e.tick(1e-5);
    }
    EXPECT_LT(e.value, 1e-6);
    // Negative input is rectified; NaN becomes the value.
    P::PeakHoldEnvelope n;
    n.configure(44100.0);
    EXPECT_EQ(n.tick(-1.0), 0.12552911034406844);
    EXPECT_TRUE(std::isnan(n.tick(kNaN)));
}

TEST(MeterEnvelope, RisesAndFallsWithItsOwnConstants) {
    const double fs = 44100.0;
    P::MeterEnvelope level;
    // The times are in milliseconds, attack first. 10 ms is 441 samples at 44100, and 1 - exp(-1 /
    // 441) is the attack coefficient expected below.
    level.configure(10.0, 200.0, fs);
    EXPECT_EQ(level.attackCoeff, 0.002265004693079553);
    EXPECT_EQ(level.releaseCoeff, 0.00011337225768703885);
    EXPECT_EQ(level.tick(-1.0), 0.002265004693079553);
    // One time constant of rise reaches 1 - 1/e, one of fall leaves 1/e.
    level.value = 0.0;
    for (int i = 0; i < 441; ++i) {
        level.tick(1.0);
    }
    EXPECT_NEAR(level.value, 1.0 - std::exp(-1.0), 1e-3);
    level.value = 1.0;
    // 200 ms at 44100 is 8820 samples, one release time constant.
    for (int i = 0; i < 8820; ++i) {
        level.tick(0.0);
    }
    EXPECT_NEAR(level.value, std::exp(-1.0), 1e-3);

    P::MeterEnvelope reduction;
    reduction.configure(200.0, 50.0, fs);
    EXPECT_EQ(reduction.releaseCoeff, 0.0004534119169640194);
    reduction.value = 1.0;
    // The input 0.1 is below the held 1.0, so this tick must use the release coefficient.
    reduction.tick(0.1);
    EXPECT_EQ(reduction.value, (1.0 - reduction.releaseCoeff) * 1.0 + 0.1 * reduction.releaseCoeff);
}

// These points lie on 4x / (4 + x * x): 0.5 gives 2 / 4.25 and 4 gives 16 / 20. The curve peaks at
// 1 for an input of 2 and falls again beyond it, so louder input comes out quieter.
TEST(Saturate, ShapeAtKnownPoints) {
    EXPECT_EQ(P::saturate(2.0), 1.0);
    EXPECT_EQ(P::saturate(-2.0), -1.0);
    EXPECT_EQ(P::saturate(0.5), 0.47058823529411764);
    EXPECT_EQ(P::saturate(1.0), 0.8);
    EXPECT_EQ(P::saturate(4.0), 0.8);
    EXPECT_EQ(P::saturate(10.0), 0.38461538461538464);
}

// The inner points follow (3000^(1 - s) - 1) / 2999; for s = 0.5 that is 53.77 / 2999, about
// 0.0179. Out-of-range input is clamped, so -3 acts as 0 and 7 as 1, and NaN counts as 0.
TEST(SlayBias, ExponentialTaper) {
    struct Case {
        double slay, bias;
    };
    for (const Case& c :
         {Case{0.0, 1.0}, Case{1.0, 0.0}, Case{kNaN, 1.0}, Case{-3.0, 1.0}, Case{7.0, 0.0}}) {
        EXPECT_EQ(P::slayBias(c.slay), c.bias) << c.slay;
    }
    EXPECT_EQ(P::slayBias(0.25), 0.134831626022711);
    EXPECT_EQ(P::slayBias(0.5), 0.017930061937484698);
    EXPECT_EQ(P::slayBias(0.75), 0.0021343207885704744);
    EXPECT_EQ(P::slayBias(0.9), 0.00040912254351894013);
}

} // namespace
