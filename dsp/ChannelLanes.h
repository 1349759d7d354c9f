#pragma once

#include "Lanes.h"
#include "Processor.h"

namespace trv {

// Both channels' filter, detector and gain state held in lanes for the length of a block (or, for
// mono, channel 0's in both lanes with the right lane thrown away): loaded from the ChannelStates,
// advanced frame by frame with the same arithmetic as the scalar primitives, and stored back.
// Coefficient complements (1 - c) are formed once per block; they are the same values the scalar
// code forms on every tick.
//
// Histories are stored without a further flush: every value written here has already been
// flushed (inputs are flushed signals, outputs are flushed on the way in), and flushing is
// idempotent.
struct ChannelLanes {
    struct LowPass {
        Lanes complement, coeff, state;

        TRV_LANE_INLINE void load(const Processor::LowPass& l, const Processor::LowPass& r) {
            coeff = Lanes::of(l.coeff, r.coeff);
            complement = Lanes::of(1.0 - l.coeff, 1.0 - r.coeff);
            state = Lanes::of(l.state, r.state);
        }
        TRV_LANE_INLINE void store(Processor::LowPass& l, Processor::LowPass& r) const {
            l.state = state.left();
            r.state = state.right();
        }
        TRV_LANE_INLINE Lanes tick(Lanes x) {
            state = (complement * state + x * coeff).flushed();
            return state;
        }
    };

    struct Biquad {
        Lanes b0, b1, b2, a1, a2, x1, x2, y1, y2;

        TRV_LANE_INLINE void load(const Processor::Biquad& l, const Processor::Biquad& r) {
            b0 = Lanes::of(l.b0, r.b0);
            b1 = Lanes::of(l.b1, r.b1);
            b2 = Lanes::of(l.b2, r.b2);
            a1 = Lanes::of(l.a1, r.a1);
            a2 = Lanes::of(l.a2, r.a2);
            x1 = Lanes::of(l.x1, r.x1);
            x2 = Lanes::of(l.x2, r.x2);
            y1 = Lanes::of(l.y1, r.y1);
            y2 = Lanes::of(l.y2, r.y2);
        }
        TRV_LANE_INLINE void store(Processor::Biquad& l, Processor::Biquad& r) const {
            l.x1 = x1.left();
            r.x1 = x1.right();
            l.x2 = x2.left();
            r.x2 = x2.right();
            l.y1 = y1.left();
            r.y1 = y1.right();
            l.y2 = y2.left();
            r.y2 = y2.right();
        }
        // x must already be flushed.
        TRV_LANE_INLINE Lanes tick(Lanes x) {
            const Lanes y = ((((b0 * x + b1 * x1) + b2 * x2) - a1 * y1) - a2 * y2).flushed();
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Peak-hold detector and the gain computer that reads it. Hold counters are carried as
    // doubles (small integers, exact).
    struct Detector {
        Lanes attack, release, attackComplement, releaseComplement, holdSamples;
        Lanes value, holdCounter;

        TRV_LANE_INLINE void load(const Processor::PeakHoldEnvelope& l,
                                  const Processor::PeakHoldEnvelope& r) {
            attack = Lanes::of(l.attackCoeff, r.attackCoeff);
            release = Lanes::of(l.releaseCoeff, r.releaseCoeff);
            attackComplement = Lanes::of(1.0 - l.attackCoeff, 1.0 - r.attackCoeff);
            releaseComplement = Lanes::of(1.0 - l.releaseCoeff, 1.0 - r.releaseCoeff);
            holdSamples = Lanes::of(l.holdSamples, r.holdSamples);
            value = Lanes::of(l.value, r.value);
            holdCounter = Lanes::of(l.holdCounter, r.holdCounter);
        }
        TRV_LANE_INLINE void store(Processor::PeakHoldEnvelope& l,
                                   Processor::PeakHoldEnvelope& r) const {
            l.value = value.left();
            r.value = value.right();
            l.holdCounter = static_cast<std::int32_t>(holdCounter.left());
            r.holdCounter = static_cast<std::int32_t>(holdCounter.right());
        }
        // x is the rectified, flushed detector input; returns the gain computer's gain.
        TRV_LANE_INLINE Lanes tick(Lanes x) {
            const Lanes one = Lanes::both(1.0);
            const LaneMask hold = (holdCounter > Lanes::zero()) & (x < value);
            holdCounter = holdCounter - (one & hold);
            const Lanes target =
                select(hold, value, x & !(x < Lanes::both(Processor::kDetectorFloor)));
            const LaneMask rise = target > value;
            holdCounter = select(rise, holdSamples, holdCounter);
            const Lanes c = select(rise, attack, release);
            const Lanes complement = select(rise, attackComplement, releaseComplement);
            // A subnormal envelope flushes to 0 and so gives unity gain; NaN gives the floor.
            value = (value * complement + target * c).flushedNonNegative();
            // threshold / value is at least 1 (or infinite) exactly when value <= threshold, so
            // capping at 1 gives the unity gain below the threshold.
            const Lanes threshold = Lanes::both(Processor::kThreshold);
            return lesserOr(greaterOr(threshold / value, threshold), one);
        }
    };

    LowPass lowSplitA, lowSplitB, highCutA, highCutB;
    Biquad presence, detectorShelf, bodyShelf;
    Detector detector;
    Lanes gain;

    TRV_LANE_INLINE void load(const Processor::ChannelState& l, const Processor::ChannelState& r) {
        lowSplitA.load(l.lowSplitA, r.lowSplitA);
        lowSplitB.load(l.lowSplitB, r.lowSplitB);
        highCutA.load(l.highCutA, r.highCutA);
        highCutB.load(l.highCutB, r.highCutB);
        presence.load(l.presence, r.presence);
        detectorShelf.load(l.detectorShelf, r.detectorShelf);
        bodyShelf.load(l.bodyShelf, r.bodyShelf);
        detector.load(l.detector, r.detector);
        gain = Lanes::of(l.gain, r.gain);
    }
    TRV_LANE_INLINE void store(Processor::ChannelState& l, Processor::ChannelState& r) const {
        lowSplitA.store(l.lowSplitA, r.lowSplitA);
        lowSplitB.store(l.lowSplitB, r.lowSplitB);
        highCutA.store(l.highCutA, r.highCutA);
        highCutB.store(l.highCutB, r.highCutB);
        presence.store(l.presence, r.presence);
        detectorShelf.store(l.detectorShelf, r.detectorShelf);
        bodyShelf.store(l.bodyShelf, r.bodyShelf);
        detector.store(l.detector, r.detector);
        l.gain = gain.left();
        r.gain = gain.right();
    }

    // The lo-fi band filter: the input minus its low band, rolled off on top, with a presence
    // peak.
    TRV_LANE_INLINE Lanes runLoFi(Lanes x) {
        const Lanes low = lowSplitB.tick(lowSplitA.tick(x));
        const Lanes band = (x - low).flushed();
        return presence.tick(highCutB.tick(highCutA.tick(band)));
    }
};

} // namespace trv
