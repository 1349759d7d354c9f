#pragma once

#include "ChannelLanes.h"
#include "Processor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace trv::laneKernels {

// What a kernel reads and advances, by reference into the processor. In mono, `right` is a
// scratch copy of channel 0 that takes the unused lane.
struct KernelState {
    Processor::ChannelState& left;
    Processor::ChannelState& right;
    Processor::OnePole& inputGain;
    Processor::OnePole& drive;
    Processor::OnePole& mix;
    Processor::MeterEnvelope& meter; // the envelope the meter mode advances
    double bias;                     // Slay bias
    double loFiBlend;                // K of the lo-fi crossfade
};

// flushSubnormal for values that cannot be negative or -0: smoother and meter values are sums of
// products of non-negative terms.
TRV_LANE_INLINE double flushNonNegative(double x) {
    return x < Processor::kSmallestNormal ? 0.0 : x;
}

// A OnePole advanced over a block: the coefficient products are formed once, as the scalar tick
// forms them every time. The value is kept in both lanes, ready to scale a pair of channels.
struct SmootherRun {
    Processor::OnePole& smoother;
    const Lanes complement = Lanes::both(1.0 - smoother.coeff);
    const Lanes product = Lanes::both(smoother.coeff * smoother.target);
    Lanes current = Lanes::both(smoother.current);

    TRV_LANE_INLINE Lanes tick() {
        current = (complement * current + product).flushedNonNegative();
        return current;
    }
    TRV_LANE_INLINE ~SmootherRun() { smoother.current = current.left(); }
};

struct MeterRun {
    Processor::MeterEnvelope& meter;
    const double attackComplement = 1.0 - meter.attackCoeff;
    const double releaseComplement = 1.0 - meter.releaseCoeff;
    double value = meter.value;

    TRV_LANE_INLINE void tick(double x) {
        x = std::fabs(x);
        const bool rising = value < x;
        value = flushNonNegative((rising ? attackComplement : releaseComplement) * value +
                                 x * (rising ? meter.attackCoeff : meter.releaseCoeff));
    }
    TRV_LANE_INLINE ~MeterRun() { meter.value = value; }
};

// One frame in lanes, a non-finite sample taken as 0. Mono runs channel 0 in both lanes and
// keeps the left one.
template <int kChannels, typename Sample>
TRV_LANE_INLINE Lanes loadFrame(const Sample* left, const Sample* right, std::size_t i) {
    if constexpr (kChannels == 1) {
        return Lanes::both(left[i]).finiteOrZero();
    } else {
        return Lanes::of(left[i], right[i]).finiteOrZero();
    }
}

template <int kChannels, typename Sample>
TRV_LANE_INLINE void storeFrame(Lanes out, Sample* left, Sample* right, std::size_t i) {
    left[i] = static_cast<Sample>(out.left());
    if constexpr (kChannels == 2) {
        right[i] = static_cast<Sample>(out.right());
    }
}

// What the meter sees of a pair of channel values: channel 0 alone in mono, the mid in stereo.
template <int kChannels> TRV_LANE_INLINE double meterInput(Lanes x) {
    if constexpr (kChannels == 1) {
        return x.left();
    } else {
        return (x.left() + x.right()) * 0.5;
    }
}

// The module fully on with the lo-fi fade at rest (idle, or fully on): nothing switches for the
// rest of the block, so both channels run in lanes with the state kept in registers. Each chunk
// of frames goes through a few short passes (input gain, lo-fi, detector, drive side); every
// piece of state still sees its frames in order, but the long dependency chains of the stages no
// longer queue behind each other within one frame.
template <int kChannels, bool kLoFi, std::uint32_t kMeterMode, typename Sample>
TRV_LANE_INLINE void activeKernel(KernelState& s, const Sample* inLeft, const Sample* inRight,
                                  Sample* outLeft, Sample* outRight, std::size_t count) {
    constexpr std::size_t kChunk = 64;
    ChannelLanes lanes;
    lanes.load(s.left, s.right);
    SmootherRun input{s.inputGain};
    SmootherRun drive{s.drive};
    SmootherRun mix{s.mix};
    MeterRun meter{s.meter};
    const Lanes bias = Lanes::both(s.bias);
    const Lanes loFiKeep = Lanes::both(1.0 - s.loFiBlend);
    const Lanes loFiBlend = Lanes::both(s.loFiBlend);
    // Two sets of chunk buffers: the detector side fills one while the drive side of the
    // previous chunk reads the other, in the same loop, so that the two independent halves
    // overlap.
    Lanes dry[2][kChunk];   // the input, checked once and kept for the mix
    Lanes stage[2][kChunk]; // the input after the input gain, and the lo-fi crossfade if running
    Lanes gain[2][kChunk];
    Lanes in[2][kMeterMode == 0 && kLoFi ? kChunk : 1]; // the metered input, when not stage

    const auto driveSide = [&](int buffer, std::size_t begin, std::size_t i) TRV_LANE_LAMBDA {
        const Lanes driven = ((stage[buffer][i] * gain[buffer][i]) * drive.tick()).flushed();
        const Lanes y = lanes.bodyShelf.tick(driven);
        // No flush needed: y is flushed and the divisor is 1 while (0.25 y) y is below half an
        // ulp of 1, so the quotient is y itself, a normal number, or zero once the divisor
        // overflows.
        const Lanes shaped = y / ((Lanes::both(0.25) * y) * y + Lanes::both(1.0));
        const Lanes m = mix.tick();
        const Lanes out = ((Lanes::both(1.0) - m) * dry[buffer][i] + m * shaped).flushed();
        if constexpr (kMeterMode == 0) {
            meter.tick(meterInput<kChannels>(kLoFi ? in[buffer][i] : stage[buffer][i]));
        } else if constexpr (kMeterMode == 1) {
            meter.tick(meterInput<kChannels>(gain[buffer][i]));
        } else {
            meter.tick(meterInput<kChannels>(out));
        }
        storeFrame<kChannels>(out, outLeft + begin, outRight + begin, i);
    };

    int buffer = 0;
    std::size_t previousBegin = 0;
    std::size_t previousCount = 0;
    for (std::size_t begin = 0; begin < count; begin += kChunk) {
        const std::size_t n = count - begin < kChunk ? count - begin : kChunk;
        const Sample* chunkLeft = inLeft + begin;
        const Sample* chunkRight = inRight + begin;
        Lanes* const chunkDry = dry[buffer];
        Lanes* const chunkStage = stage[buffer];
        if constexpr (kLoFi) {
            // The lo-fi filter's long chain runs best in passes of its own.
            for (std::size_t i = 0; i < n; ++i) {
                chunkDry[i] = loadFrame<kChannels>(chunkLeft, chunkRight, i);
                chunkStage[i] = (chunkDry[i] * input.tick()).flushed();
            }
            for (std::size_t i = 0; i < n; ++i) {
                const Lanes x = chunkStage[i];
                if constexpr (kMeterMode == 0) {
                    in[buffer][i] = x;
                }
                const Lanes lofi = lanes.runLoFi(x);
                chunkStage[i] = (loFiKeep * x + loFiBlend * lofi).flushed();
            }
        }
        // Only the last chunk can be short, so the previous one is never shorter.
        const std::size_t steps = previousCount > n ? previousCount : n;
        for (std::size_t i = 0; i < steps; ++i) {
            if (i < n) {
                if constexpr (!kLoFi) {
                    chunkDry[i] = loadFrame<kChannels>(chunkLeft, chunkRight, i);
                    chunkStage[i] = (chunkDry[i] * input.tick()).flushed();
                }
                const Lanes shelf = lanes.detectorShelf.tick(chunkStage[i]);
                // No flush needed: shelf is flushed, and a nonzero bias is at least about 3e-19,
                // so the sum is either shelf itself or zero or far from the subnormal range.
                gain[buffer][i] = lanes.detector.tick((shelf + bias).abs());
            }
            if (i < previousCount) {
                driveSide(buffer ^ 1, previousBegin, i);
            }
        }
        lanes.gain = gain[buffer][n - 1];
        previousBegin = begin;
        previousCount = n;
        buffer ^= 1;
    }
    for (std::size_t i = 0; i < previousCount; ++i) {
        driveSide(buffer ^ 1, previousBegin, i);
    }
    lanes.store(s.left, s.right);
}

// The module fully off: only the input gain, the mix and the meter run.
template <int kChannels, std::uint32_t kMeterMode, typename Sample>
TRV_LANE_INLINE void idleKernel(KernelState& s, const Sample* inLeft, const Sample* inRight,
                                Sample* outLeft, Sample* outRight, std::size_t count) {
    SmootherRun input{s.inputGain};
    SmootherRun mix{s.mix};
    MeterRun meter{s.meter};
    const double heldGain = meterInput<kChannels>(Lanes::of(s.left.gain, s.right.gain));

    for (std::size_t i = 0; i < count; ++i) {
        const Lanes dry = loadFrame<kChannels>(inLeft, inRight, i);
        const Lanes in = (dry * input.tick()).flushed();
        const Lanes m = mix.tick();
        const Lanes out = ((Lanes::both(1.0) - m) * dry + m * in).flushed();
        if constexpr (kMeterMode == 0) {
            meter.tick(meterInput<kChannels>(in));
        } else if constexpr (kMeterMode == 1) {
            meter.tick(heldGain);
        } else {
            meter.tick(meterInput<kChannels>(out));
        }
        storeFrame<kChannels>(out, outLeft, outRight, i);
    }
}

// Each kernel in two builds: baseline SSE2, and the same code in VEX encoding for processors
// with AVX, whose three-operand forms spare most register copies. Both use only IEEE double
// operations lane by lane (no fused multiply-add), so they give identical bits.
template <int kChannels, bool kLoFi, std::uint32_t kMeterMode, typename Sample>
void runActive(KernelState& s, const Sample* inLeft, const Sample* inRight, Sample* outLeft,
               Sample* outRight, std::size_t count) {
    activeKernel<kChannels, kLoFi, kMeterMode>(s, inLeft, inRight, outLeft, outRight, count);
}

template <int kChannels, bool kLoFi, std::uint32_t kMeterMode, typename Sample>
__attribute__((target("avx"))) void runActiveWide(KernelState& s, const Sample* inLeft,
                                                  const Sample* inRight, Sample* outLeft,
                                                  Sample* outRight, std::size_t count) {
    activeKernel<kChannels, kLoFi, kMeterMode>(s, inLeft, inRight, outLeft, outRight, count);
}

template <int kChannels, std::uint32_t kMeterMode, typename Sample>
void runIdle(KernelState& s, const Sample* inLeft, const Sample* inRight, Sample* outLeft,
             Sample* outRight, std::size_t count) {
    idleKernel<kChannels, kMeterMode>(s, inLeft, inRight, outLeft, outRight, count);
}

template <int kChannels, std::uint32_t kMeterMode, typename Sample>
__attribute__((target("avx"))) void runIdleWide(KernelState& s, const Sample* inLeft,
                                                const Sample* inRight, Sample* outLeft,
                                                Sample* outRight, std::size_t count) {
    idleKernel<kChannels, kMeterMode>(s, inLeft, inRight, outLeft, outRight, count);
}

} // namespace trv::laneKernels
