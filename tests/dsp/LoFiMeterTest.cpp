/*
 * Checks the lo-fi filter's frequency response and the processor's two meter envelopes. The filter
 * tests feed runLoFi directly on a copied channel state, so the rest of the processing chain takes
 * no part. The meter tests pick a mode with setParameter, run updateMeter, single frames or
 * blocks, then read state() and meterNeedle(). Frame counts stand for time constants at 44100 Hz,
 * so they must change with that rate.
 */
#include "Processor.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using trv::Parameter;
using P = trv::Processor;
using A = trv::ProcessorTestAccess;

// Steady-state gain of the lo-fi filter for a sine, from the output's amplitude after settling.
double loFiGainDb(double frequency, double fs) {
    P p(fs);
    P::ChannelState c = A::channel(p, 0);
    // The first half second lets the transient die away. The measured half second holds a whole
    // number of cycles for each frequency in the table (50 Hz gives 25), so no partial cycle skews
    // the sums.
    const int settle = static_cast<int>(fs / 2);
    const int measure = static_cast<int>(fs / 2);
    double sumIn = 0.0, sumOut = 0.0;
    for (int i = 0; i < settle + measure; ++i) {
        const double x = std::sin(2.0 * M_PI * frequency * i / fs);
        const double y = P::runLoFi(c, x);
        if (i >= settle) {
            sumIn += x * x;
            sumOut += y * y;
        }
    }
    // The sums hold squares, so the factor is 10, not 20: half the amplitude gives a ratio of
    // 0.25, about -6 dB.
    return 10.0 * std::log10(sumOut / sumIn);
}

TEST(LoFi, ResponseAt44100) {
    struct Point {
        double hz, db;
    };
    const Point table[] = {{50, -19.5},   {100, -13.5},   {200, -7.8},   {500, -1.4},  {880, 0.8},
                           {1500, 1.4},   {2000, 1.3},    {3000, 0.1},   {3500, -1.1}, {5000, -5.8},
                           {8000, -13.9}, {12000, -20.3}, {20000, -25.3}};
    for (const Point& pt : table) {
        EXPECT_NEAR(loFiGainDb(pt.hz, 44100.0), pt.db, 0.1) << pt.hz << " Hz";
    }
}

TEST(LoFi, RemovesDc) {
    P p(44100.0);
    P::ChannelState c = A::channel(p, 0);
    double y = 0.0;
    for (int i = 0; i < 44100; ++i) {
        y = P::runLoFi(c, 1.0);
    }
    EXPECT_LT(std::fabs(y), 1e-6);
}

TEST(Meter, ModeThresholds) {
    struct Case {
        double x;
        std::uint32_t mode;
    };
    // The pairs straddle both switch points: 0.25 and 0.75 already belong to the higher mode.
    for (const Case& c : {Case{0.0, 0}, Case{0.2499, 0}, Case{0.25, 1}, Case{0.5, 1},
                          Case{0.7499, 1}, Case{0.75, 2}, Case{1.0, 2}}) {
        P p(44100.0);
        p.setParameter(Parameter::meterMode, c.x);
        EXPECT_EQ(p.meterMode(), c.mode) << c.x;
    }
}

TEST(Meter, InputModeFollowsTheMidSignal) {
    P p(44100.0);
    p.setParameter(Parameter::meterMode, 0.0);
    for (int i = 0; i < 1000; ++i) {
        p.updateMeter(0.5, -0.5, 0.3, 0.3, 2);
    }
    EXPECT_EQ(p.state().levelMeter, 0.0) << "opposite phases cancel";

    p.updateMeter(1.0, 0.0, 0.0, 0.0, 1);
    // One step from 0 toward 1 with a 10 ms constant: 1 - exp(-1/441). With one channel the left
    // input counts in full, not halved.
    EXPECT_EQ(p.state().levelMeter, 0.002265004693079553);
    for (int i = 0; i < 441 * 5; ++i) {
        p.updateMeter(1.0, 0.0, 0.0, 0.0, 1);
    }
    EXPECT_NEAR(p.state().levelMeter, 1.0, 0.01);
    const double top = p.state().levelMeter;
    // 8820 frames are 200 ms, one release constant, hence the factor exp(-1). The outputs are held
    // at 1.0 to show that this mode ignores them.
    for (int i = 0; i < 8820; ++i) {
        p.updateMeter(0.0, 0.0, 1.0, 1.0, 1);
    }
    EXPECT_NEAR(p.state().levelMeter, top * std::exp(-1.0), 1e-3);
    EXPECT_EQ(p.state().reductionMeter, 0.0) << "only the selected envelope moves";
}

TEST(Meter, GainReductionNeedle) {
    P p(44100.0);
    ASSERT_EQ(p.meterMode(), 1u);
    EXPECT_EQ(p.meterNeedle(), std::numeric_limits<double>::infinity()) << "cleared meter";
    p.processFrame(0.0, 0.0, 2);
    EXPECT_EQ(p.state().reductionMeter, 0.00011337225768703885);
    // The needle reads the reduction in units of 20 dB: -log10(0.000113) is about 3.95, and a
    // meter value of 0.1 reads 1.
    EXPECT_NEAR(p.meterNeedle(), 3.95, 0.01);

    // Both gains held at 0.1: the meter falls toward 0.1 with the 50 ms constant, 20 dB.
    A::channel(p, 0).gain = 0.1;
    A::channel(p, 1).gain = 0.1;
    A::reductionMeter(p).value = 1.0;
    for (int i = 0; i < 2205; ++i) {
        p.updateMeter(0, 0, 0, 0, 2);
    }
    EXPECT_NEAR(p.state().reductionMeter, 0.1 + 0.9 * std::exp(-1.0), 1e-3);
    for (int i = 0; i < 44100; ++i) {
        p.updateMeter(0, 0, 0, 0, 2);
    }
    EXPECT_NEAR(p.meterNeedle(), 1.0, 1e-6);

    // Slay below 100 % lowers the reading: s = 0.5, r = 0.5 gives exactly 0.
    A::reductionMeter(p).value = 0.5;
    p.setParameter(Parameter::slay, 0.5);
    EXPECT_EQ(p.meterNeedle(), 0.0);
}

TEST(Meter, OnlyTheSelectedEnvelopeAdvances) {
    P p(44100.0);
    p.setParameter(Parameter::meterMode, 1.0); // Out
    std::vector<double> buf(2000, 0.5);
    p.processMono(buf.data(), buf.data(), buf.size());
    const double level = p.state().levelMeter;
    // A level still at 0 would let the later equality pass without proving that the envelope was
    // held.
    ASSERT_GT(level, 0.0);
    p.setParameter(Parameter::meterMode, 0.5); // Gain Reduction
    const double reduction = p.state().reductionMeter;
    p.processMono(buf.data(), buf.data(), buf.size());
    EXPECT_EQ(p.state().levelMeter, level);
    EXPECT_NE(p.state().reductionMeter, reduction);

    p.setBypass(true);
    const trv::ProcessorState held = p.state();
    p.processMono(buf.data(), buf.data(), buf.size());
    EXPECT_EQ(p.state().levelMeter, held.levelMeter);
    EXPECT_EQ(p.state().reductionMeter, held.reductionMeter);
}

} // namespace
