/*
 * Checks the frame and block processing of trv::Processor, to the exact bit where possible. The
 * tests drive processMono, processStereo or processFrame and then inspect outputs and, through
 * ProcessorTestAccess, internal state, often against a copy taken just before the step under test.
 * Several run a settling block first, because a new processor starts with a lo-fi fade-out under
 * way and its smoothers still moving. The comparison tests send the same input through block calls
 * and through referenceFrame one frame at a time, and require equal output and equal final state.
 */
#include "Processor.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using trv::Parameter;
using P = trv::Processor;
using A = trv::ProcessorTestAccess;

// A fixed seed makes the samples repeatable. Callers give left and right different seeds, so that
// swapped or mixed-up channels show.
std::vector<double> noise(std::size_t n, double amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    std::vector<double> v(n);
    for (double& x : v) {
        x = d(rng);
    }
    return v;
}

// Compares bytes rather than values: 0.0 and -0.0 differ, and a NaN equals its own copy, which ==
// would deny.
bool sameBits(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Compares every piece of processor state that processing can move.
void expectSameState(P& a, P& b) {
    EXPECT_TRUE(A::sameState(a.state(), b.state()));
    EXPECT_TRUE(A::sameParameters(a.parameters(), b.parameters()));
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(sameBits(&A::channel(a, ch), &A::channel(b, ch), sizeof(P::ChannelState)))
            << "channel " << ch;
    }
}

TEST(Frame, BypassIsBitExactAndFreezesEverything) {
    P p(44100.0);
    std::vector<double> l = noise(256, 1.0, 1), r = noise(256, 1.0, 2);
    p.processStereo(l.data(), r.data(), l.data(), r.data(), 128); // move the state first
    // Set after the first block, so these values reach only the bypassed call. A NaN and a
    // subnormal must come through with their bits intact, although normal processing flushes
    // subnormals.
    l[3] = std::numeric_limits<double>::quiet_NaN();
    l[4] = 1e-310;
    p.setBypass(true);
    // Copied after setBypass, so the comparison covers what the bypassed calls change and not the
    // switch itself.
    P before = p;
    std::vector<double> outL(256), outR(256);
    p.processStereo(l.data(), r.data(), outL.data(), outR.data(), 256);
    EXPECT_TRUE(sameBits(outL.data(), l.data(), 256 * sizeof(double)));
    EXPECT_TRUE(sameBits(outR.data(), r.data(), 256 * sizeof(double)));
    // The middle value is subnormal as a float and the last is beyond full scale; neither may be
    // altered.
    std::vector<float> f = {0.5f, -1e-40f, 2.0f};
    std::vector<float> g(3);
    p.processMono(f.data(), g.data(), 3);
    EXPECT_TRUE(sameBits(f.data(), g.data(), 3 * sizeof(float)));
    expectSameState(p, before);
    EXPECT_EQ(p.state().levelMeter, before.state().levelMeter);
}

TEST(Frame, FreshProcessorStartsAlmostDry) {
    P p(44100.0);
    // The mix starts at 0, so its first smoothing step towards 1 gives (1 - coeff) * 0 + coeff *
    // 1. With a weight of about 0.0007 the left output is near 0.49964.
    const double w = A::mixSmoother(p).coeff * 1.0;
    EXPECT_EQ(w, 0.0007121256046471736);
    const P::Frame f = p.processFrame(0.5, -0.25, 2);
    // Input gain has only just started to rise, so the wet part is tiny; the output is nearly the
    // raw input weighted by 1 - w.
    EXPECT_NEAR(f.left, (1.0 - w) * 0.5, 1e-6);
    EXPECT_NEAR(f.right, (1.0 - w) * -0.25, 1e-6);
}

TEST(Frame, ModuleOffPassesInputTimesInputGain) {
    P p(44100.0);
    p.setParameter(Parameter::moduleOn, 0.0);
    p.setParameter(Parameter::inputGain, 0.9); // +12 dB
    std::vector<double> l(44100, 0.25), r(44100, -0.125);
    // One second of audio is far longer than the 3000 frames of the module fade, so the module is
    // fully off afterwards.
    p.processStereo(l.data(), r.data(), l.data(), r.data(), l.size()); // settle mix and gain
    ASSERT_EQ(p.state().moduleFade, 0);
    // The copy predicts the output: its input gain and mix smoothers are ticked once per frame, in
    // step with those inside p.
    P before = p;
    for (int i = 0; i < 100; ++i) {
        const double gain = A::inputGainSmoother(before).tick();
        const double m = A::mixSmoother(before).tick();
        // The comparison is exact, so the order of operations counts: gain and flush first, then
        // the mix and a second flush. Another grouping could round differently.
        const double in = P::flushSubnormal(0.3 * gain);
        const double expected = P::flushSubnormal((1.0 - m) * 0.3 + m * in);
        ASSERT_EQ(p.processFrame(0.3, 0.3, 2).left, expected);
    }
    // Only two smoothers of the copy were ticked, so its channel state still dates from before the
    // 100 frames. Equality shows that a module that is off leaves the channels alone.
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(sameBits(&A::channel(p, ch), &A::channel(before, ch), sizeof(P::ChannelState)));
    }
    EXPECT_EQ(A::driveSmoother(p).current, A::driveSmoother(before).current);
}

TEST(Frame, SlayBiasDrivesTheDetector) {
    // Slay 100 %: silence leaves the detector at 0 and the gain at 1.
    P p(44100.0);
    // 4410 frames are 100 ms, enough for the detector to settle in both halves of the test.
    std::vector<double> zeros(4410, 0.0), out(4410);
    p.processStereo(zeros.data(), zeros.data(), out.data(), out.data(), zeros.size());
    EXPECT_EQ(A::channel(p, 0).detector.value, 0.0);
    EXPECT_EQ(p.state().gainLeft, 1.0);
    EXPECT_EQ(p.state().gainRight, 1.0);

    // Slay 0 %: the bias alone pushes the envelope to about 1 and the gain to the floor.
    P q(44100.0);
    q.setParameter(Parameter::slay, 0.0);
    q.processStereo(zeros.data(), zeros.data(), out.data(), out.data(), zeros.size());
    EXPECT_NEAR(A::channel(q, 0).detector.value, 1.0, 1e-6);
    // The floor is about -30 dB: 10^(-30/20) = 0.0316228.
    EXPECT_NEAR(q.state().gainLeft, 0.0316227766, 1e-9);
}

TEST(Frame, GainNeverFallsBelowTheFloor) {
    P p(44100.0);
    std::vector<double> loud = noise(8820, 1e6, 3);
    std::vector<double> out(loud.size());
    double lowest = 1.0;
    // Goes frame by frame because the gain is read from the state; after a block call only the
    // last frame's gain would be visible.
    for (std::size_t i = 0; i < loud.size(); ++i) {
        p.processFrame(loud[i], -loud[i], 2);
        lowest = std::min(lowest, p.state().gainLeft);
    }
    // Exact equality proves two things: the gain does reach the floor, and it does not go below
    // it.
    EXPECT_EQ(lowest, 0.0316227766);

    // A NaN envelope yields the floor too, not NaN. (NaN input no longer reaches it.)
    P n(44100.0);
    // Written straight into the detector of channel 0 only. The right gain staying at 1 shows that
    // the channels do not affect each other.
    A::channel(n, 0).detector.value = std::numeric_limits<double>::quiet_NaN();
    n.processFrame(0.0, 0.0, 2);
    EXPECT_EQ(n.state().gainLeft, 0.0316227766);
    EXPECT_EQ(n.state().gainRight, 1.0);
}

TEST(Frame, LoFiFadeCountsFrames) {
    P p(44100.0);
    std::vector<double> buf(3000, 0.1);
    // 2000 frames are the full length of the lo-fi fade-out.
    p.processMono(buf.data(), buf.data(), 2000);
    ASSERT_EQ(p.state().loFiFade, 0) << "the constructed fade-out has run";
    const P::ChannelState idle = A::channel(p, 0);
    p.processMono(buf.data(), buf.data(), 10);
    // Reads four LowPass objects in a row starting at lowSplitA, so the test depends on those
    // members lying next to each other in ChannelState.
    EXPECT_TRUE(sameBits(&A::channel(p, 0).lowSplitA, &idle.lowSplitA, 4 * sizeof(P::LowPass)))
        << "an idle lo-fi filter does not run";

    p.setParameter(Parameter::loFi, 1.0);
    // Switching on sets the counter to 1 and each frame raises it before blending, so frame n uses
    // n + 1: frame 1 uses 2, frame 1998 uses 1999.
    p.processMono(buf.data(), buf.data(), 1);
    EXPECT_EQ(p.state().loFiFade, 2) << "first frame blends with K = 2/2000";
    p.processMono(buf.data(), buf.data(), 1997);
    EXPECT_EQ(p.state().loFiFade, 1999);
    p.processMono(buf.data(), buf.data(), 1);
    EXPECT_EQ(p.state().loFiFade, 2000) << "frame 1999 reaches K = 1";
    // At 2000 the counter stays put, however many frames follow.
    p.processMono(buf.data(), buf.data(), 5);
    EXPECT_EQ(p.state().loFiFade, 2000);

    p.setParameter(Parameter::loFi, 0.0);
    p.processMono(buf.data(), buf.data(), 1);
    EXPECT_EQ(p.state().loFiFade, 1999) << "switch-off starts at K = 0.9995";
    // Fade-out counts down from 2000 and so needs 2000 frames to reach 0, one more than fade-in,
    // which starts at 1.
    p.processMono(buf.data(), buf.data(), 1999);
    EXPECT_EQ(p.state().loFiFade, 0);
    const P::ChannelState ended = A::channel(p, 0);
    p.processMono(buf.data(), buf.data(), 1);
    EXPECT_TRUE(sameBits(&A::channel(p, 0).presence, &ended.presence, sizeof(P::Biquad)))
        << "frame 2001 does not run the filter";
}

// The same counting as for lo-fi, with a length of 3000.
TEST(Frame, ModuleFadeCountsFrames) {
    P p(44100.0);
    p.setParameter(Parameter::moduleOn, 0.0);
    std::vector<double> buf(4000, 0.1);
    p.processMono(buf.data(), buf.data(), 3000);
    ASSERT_EQ(p.state().moduleFade, 0);

    p.setParameter(Parameter::moduleOn, 1.0);
    p.processMono(buf.data(), buf.data(), 1);
    EXPECT_EQ(p.state().moduleFade, 2) << "first frame blends with M = 2/3000";
    p.processMono(buf.data(), buf.data(), 2998);
    EXPECT_EQ(p.state().moduleFade, 3000) << "frame 2999 reaches M = 1";

    // Switching on during a fade-out restarts the fade-in from 1.
    p.setParameter(Parameter::moduleOn, 0.0);
    p.processMono(buf.data(), buf.data(), 500);
    EXPECT_EQ(p.state().moduleFade, 2500);
    p.setParameter(Parameter::moduleOn, 1.0);
    // The counter drops from 2500 to 1 in setParameter itself, before another frame is processed.
    EXPECT_EQ(p.state().moduleFade, 1);
}

TEST(Frame, DriveSmootherFrozenWhileModuleIsOff) {
    P p(44100.0);
    std::vector<double> buf(4000, 0.1);
    // Moves the drive away from its starting value, so that the frozen value is not just the
    // initial one.
    p.processMono(buf.data(), buf.data(), 100);
    p.setParameter(Parameter::moduleOn, 0.0);
    p.processMono(buf.data(), buf.data(), 3000);
    ASSERT_EQ(p.state().moduleFade, 0);
    const double frozen = p.state().drive;
    // A gain change while the module is off must not show in the drive until the module runs
    // again.
    p.setParameter(Parameter::gain, 1.0);
    p.processMono(buf.data(), buf.data(), 1000);
    EXPECT_EQ(p.state().drive, frozen);
    p.setParameter(Parameter::moduleOn, 1.0);
    p.processMono(buf.data(), buf.data(), 1);
    const P::OnePole& d = A::driveSmoother(p);
    // The first active frame makes exactly one smoothing step, starting from the frozen value and
    // not from wherever the smoother would have got to in the meantime.
    EXPECT_EQ(p.state().drive, P::flushSubnormal((1.0 - d.coeff) * frozen + d.coeff * d.target));
}

TEST(Frame, MonoLeavesChannelOneAndRightOutputAlone) {
    P p(44100.0);
    p.setParameter(Parameter::loFi, 1.0);
    // Taken after the lo-fi switch, so that only the processing could make a difference.
    const P::ChannelState untouched = A::channel(p, 1);
    std::vector<double> in = noise(5000, 1.0, 4);
    std::vector<double> out(in.size());
    p.processMono(in.data(), out.data(), in.size());
    EXPECT_TRUE(sameBits(&A::channel(p, 1), &untouched, sizeof untouched));
    // With a channel count of 1 the right input of 0.7 is ignored and the right output is 0.
    const P::Frame f = p.processFrame(0.5, 0.7, 1);
    EXPECT_EQ(f.right, 0.0);
}

// Parameter scenes applied between blocks, covering fades in both directions, bypass, every meter
// mode and extreme settings.
struct Scene {
    Parameter id;
    double value;
};
// Each scene lists only what changes; earlier settings stay in force. Lo-fi switched on in the
// second scene thus stays on until the sixth, and the module is off from the fourth until the
// sixth.
const std::vector<std::vector<Scene>> kScenes = {
    {},
    {{Parameter::loFi, 1.0}, {Parameter::slay, 0.3}},
    {{Parameter::meterMode, 0.0}, {Parameter::gain, 1.0}},
    {{Parameter::moduleOn, 0.0}, {Parameter::meterMode, 1.0}},
    {{Parameter::mix, 0.4}, {Parameter::inputGain, 1.0}},
    {{Parameter::moduleOn, 1.0}, {Parameter::loFi, 0.0}, {Parameter::body, 0.0}},
    {{Parameter::bypass, 1.0}},
    {{Parameter::bypass, 0.0}, {Parameter::slay, 0.0}, {Parameter::meterMode, 0.5}},
    {{Parameter::loFi, 1.0}, {Parameter::gain, 0.2}, {Parameter::mix, 1.0}},
    {{Parameter::slay, 0.999}, {Parameter::inputGain, 0.1}},
};

// Runs the scenes through `process` with the given block split; returns the interleaved output.
template <typename Sample, typename Process>
std::vector<Sample> runScenes(P& p, int channelCount, std::size_t block, Process process) {
    // Longer than the 2000-frame lo-fi fade but shorter than the 3000-frame module fade, so a
    // module fade begun in one scene is still running when the next scene's parameters arrive.
    const std::size_t perScene = 2100;
    std::vector<double> src = noise(perScene * kScenes.size() * 2, 1.5, 11);
    // Subnormal as a double; converted to float it becomes 0.
    src[777] = 1e-309;
    std::vector<Sample> in(src.begin(), src.end());
    std::vector<Sample> out(in.size());
    for (std::size_t s = 0; s < kScenes.size(); ++s) {
        for (const Scene& sc : kScenes[s]) {
            p.setParameter(sc.id, sc.value);
        }
        const std::size_t begin = s * perScene;
        for (std::size_t i = begin; i < begin + perScene; i += block) {
            // Cuts the last block at the end of the scene: 2100 frames in blocks of 1000 run as
            // 1000, 1000 and 100. Parameter changes therefore fall on the same frame for any block
            // size, without which the runs could not be compared.
            const std::size_t n = std::min(block, begin + perScene - i);
            process(p, in, out, i, n, channelCount);
        }
    }
    return out;
}

template <typename Sample>
void blockCall(P& p, const std::vector<Sample>& in, std::vector<Sample>& out, std::size_t i,
               std::size_t n, int channelCount) {
    // The first half of the buffer holds the left samples and the second half the right ones: with
    // 10 scenes, the right sample of frame i is at i + 21000.
    const std::size_t half = in.size() / 2;
    if (channelCount == 1) {
        p.processMono(in.data() + i, out.data() + i, n);
    } else {
        p.processStereo(in.data() + i, in.data() + half + i, out.data() + i, out.data() + half + i,
                        n);
    }
}

template <typename Sample>
void referenceCall(P& p, const std::vector<Sample>& in, std::vector<Sample>& out, std::size_t i,
                   std::size_t n, int channelCount) {
    const std::size_t half = in.size() / 2;
    for (std::size_t k = i; k < i + n; ++k) {
        // In mono the right input is passed as 0 and the right half of the output keeps its
        // initial zeros, just as in blockCall.
        const P::Frame f = A::referenceFrame(
            p, in[k], channelCount == 2 ? double(in[half + k]) : 0.0, channelCount);
        out[k] = static_cast<Sample>(f.left);
        if (channelCount == 2) {
            out[half + k] = static_cast<Sample>(f.right);
        }
    }
}

template <typename Sample> void checkAgainstReference(int channelCount) {
    for (std::size_t block : {std::size_t{1}, std::size_t{64}, std::size_t{1000}}) {
        P fast(44100.0), slow(44100.0);
        const auto a = runScenes<Sample>(fast, channelCount, block, blockCall<Sample>);
        // The reference advances one frame at a time, so its block size of 7 has no influence on
        // the result.
        const auto b = runScenes<Sample>(slow, channelCount, 7, referenceCall<Sample>);
        ASSERT_EQ(a.size(), b.size());
        // Stays at a.size() when nothing differs. Only the first difference is reported; in stereo
        // an index of 21000 or more lies in the right channel.
        std::size_t firstDiff = a.size();
        for (std::size_t i = 0; i < a.size() && firstDiff == a.size(); ++i) {
            if (!sameBits(&a[i], &b[i], sizeof(Sample))) {
                firstDiff = i;
            }
        }
        EXPECT_EQ(firstDiff, a.size()) << "block " << block << " channels " << channelCount;
        expectSameState(fast, slow);
    }
}

// Block processing is bit-identical to the plain frame chain, whatever the block split, in both
// sample formats and both channel layouts.
TEST(Frame, BlocksMatchThePlainChain) {
    checkAgainstReference<double>(2);
    checkAgainstReference<float>(2);
    checkAgainstReference<double>(1);
    checkAgainstReference<float>(1);
}

// Every settled configuration (lo-fi off or fully on, module on or fully off, each meter mode,
// mono and stereo) in both kernel builds, with signals that reach into the subnormal range and
// past full scale.
TEST(Frame, SettledBlocksMatchThePlainChain) {
    std::vector<double> l = noise(1500, 3.0, 21), r = noise(1500, 3.0, 22);
    for (std::size_t i = 0; i < 200; ++i) {
        // Amplitudes below 3 times 2^-1030 are all subnormal. The right channel's 2^-1020
        // straddles the limit of 2^-1022: samples below 0.25 become subnormal, larger ones stay
        // normal.
        l[300 + i] = std::ldexp(l[300 + i], -1030);
        r[700 + i] = std::ldexp(r[700 + i], -1020);
    }
    for (std::size_t i = 900; i < 1000; ++i) {
        l[i] = r[i] = 0.0;
    }
    for (const bool wide : {false, true}) {
        // The wide kernel needs AVX, so it is left out on processors that lack it.
        if (wide && !__builtin_cpu_supports("avx")) {
            continue;
        }
        for (int channelCount : {1, 2}) {
            for (double loFi : {0.0, 1.0}) {
                for (double module : {0.0, 1.0}) {
                    for (double mode : {0.0, 0.5, 1.0}) {
                        SCOPED_TRACE(::testing::Message()
                                     << (wide ? "wide, " : "baseline, ") << channelCount
                                     << " channels, loFi " << loFi << " module " << module
                                     << " mode " << mode);
                        P fast(44100.0);
                        A::useWideLanes(fast, wide);
                        fast.setParameter(Parameter::loFi, loFi);
                        fast.setParameter(Parameter::moduleOn, module);
                        fast.setParameter(Parameter::meterMode, mode);
                        fast.setParameter(Parameter::slay, 0.6);
                        // 3100 frames outlast both the 2000-frame and the 3000-frame fade, so the
                        // comparison starts with no fade running.
                        std::vector<double> settle(3100, 0.25);
                        fast.processStereo(settle.data(), settle.data(), settle.data(),
                                           settle.data(), settle.size());
                        // Copied after settling, so both instances start the comparison from the
                        // same state.
                        P slow = fast;
                        std::vector<double> outL(l.size()), outR(r.size(), 0.0);
                        if (channelCount == 2) {
                            fast.processStereo(l.data(), r.data(), outL.data(), outR.data(),
                                               l.size());
                        } else {
                            fast.processMono(l.data(), outL.data(), l.size());
                        }
                        bool same = true;
                        for (std::size_t i = 0; i < l.size() && same; ++i) {
                            // r[i] is passed in mono as well, although processMono never sees it;
                            // a reference that used it would differ in the output or the final
                            // state.
                            const P::Frame f = A::referenceFrame(slow, l[i], r[i], channelCount);
                            same =
                                sameBits(&f.left, &outL[i], sizeof(double)) &&
                                (channelCount == 1 || sameBits(&f.right, &outR[i], sizeof(double)));
                            EXPECT_TRUE(same) << "frame " << i;
                        }
                        expectSameState(fast, slow);
                    }
                }
            }
        }
    }
}

TEST(Frame, InPlaceEqualsSeparateBuffers) {
    std::vector<double> l = noise(6000, 1.0, 5), r = noise(6000, 1.0, 6);
    P a(44100.0), b(44100.0);
    a.setParameter(Parameter::loFi, 1.0);
    b.setParameter(Parameter::loFi, 1.0);
    std::vector<double> outL(l.size()), outR(r.size());
    // Must come before the in-place call, which overwrites the input in l and r.
    a.processStereo(l.data(), r.data(), outL.data(), outR.data(), l.size());
    b.processStereo(l.data(), r.data(), l.data(), r.data(), l.size());
    EXPECT_TRUE(sameBits(outL.data(), l.data(), l.size() * sizeof(double)));
    EXPECT_TRUE(sameBits(outR.data(), r.data(), r.size() * sizeof(double)));

    std::vector<float> m(3000, 0.25f), n(3000);
    P c(44100.0), d(44100.0);
    c.processMono(m.data(), n.data(), m.size());
    d.processMono(m.data(), m.data(), m.size());
    EXPECT_TRUE(sameBits(m.data(), n.data(), m.size() * sizeof(float)));
}

TEST(Frame, EmptyOrNullBlocksTouchNothing) {
    P p(44100.0);
    double x[4] = {0.1, 0.2, 0.3, 0.4};
    double y[4] = {9, 9, 9, 9};
    P before = p;
    p.processStereo(x, x, y, y, 0);
    // One null pointer among the four is enough to turn the whole call into a no-op, outputs and
    // state included.
    p.processStereo(nullptr, x, y, y, 4);
    p.processStereo(x, x, y, nullptr, 4);
    p.processMono(x, nullptr, 4);
    // The cast selects the float overload; a bare nullptr would fit both float and double.
    p.processMono(static_cast<const float*>(nullptr), nullptr, 4);
    expectSameState(p, before);
    EXPECT_EQ(y[0], 9.0);
}

} // namespace
