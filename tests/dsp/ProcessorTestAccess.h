/*
 * Opens the processor's private smoothers, meters and channel state to tests, compares saved
 * states and parameters bit by bit, and models the processing of one frame. A frame passes through
 * input gain, the lo-fi crossfade, the detector and its gain, drive and saturation, the module
 * crossfade, and last the dry/wet mix and the meter. The model advances the processor it is given,
 * so a comparison needs two processors that start in the same state, one for each path.
 */
#pragma once

#include "Processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trv {

// Reaches into a Processor for tests, and steps it with a plain transcription of the frame chain
// (the Slay bias evaluated with pow on every frame, every primitive through its own tick) that the
// optimised processing paths are compared against.
struct ProcessorTestAccess {
    using P = Processor;

    static P::ChannelState& channel(P& p, int index) { return p.channels[index]; }
    static P::OnePole& inputGainSmoother(P& p) { return p.inputGainSmoother; }
    static P::OnePole& driveSmoother(P& p) { return p.driveSmoother; }
    static P::OnePole& mixSmoother(P& p) { return p.mixSmoother; }
    static P::MeterEnvelope& levelMeter(P& p) { return p.levelMeter; }
    static P::MeterEnvelope& reductionMeter(P& p) { return p.reductionMeter; }
    static bool moduleOnPrevious(const P& p) { return p.moduleOnPrevious; }
    // Chooses the baseline or the AVX build of the lane kernels.
    static void useWideLanes(P& p, bool wide) { p.wideLanes = wide; }

    // Comparing bit patterns lets a NaN match an identical NaN and tells 0.0 from -0.0, neither of
    // which == would do.
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Field by field, so that padding bytes play no part.
    static bool sameState(const ProcessorState& a, const ProcessorState& b) {
        return sameBits(a.sampleRate, b.sampleRate) && sameBits(a.inputGain, b.inputGain) &&
               sameBits(a.drive, b.drive) && sameBits(a.mix, b.mix) &&
               sameBits(a.gainLeft, b.gainLeft) && sameBits(a.gainRight, b.gainRight) &&
               sameBits(a.levelMeter, b.levelMeter) &&
               sameBits(a.reductionMeter, b.reductionMeter) && a.loFiFade == b.loFiFade &&
               a.moduleFade == b.moduleFade && a.loFiOn == b.loFiOn && a.moduleOn == b.moduleOn;
    }
    static bool sameParameters(const Parameters& a, const Parameters& b) {
        return sameBits(a.gain, b.gain) && sameBits(a.body, b.body) && sameBits(a.slay, b.slay) &&
               sameBits(a.loFi, b.loFi) && sameBits(a.moduleOn, b.moduleOn) &&
               sameBits(a.mix, b.mix) && sameBits(a.inputGain, b.inputGain) &&
               sameBits(a.meterMode, b.meterMode) && a.bypass == b.bypass;
    }

    // Smoothers and fades are shared by the channels and move at most once per frame, while
    // filters, detector and gain belong to each channel. With a channelCount of 1 the right output
    // stays 0 unless bypass is on.
    static P::Frame referenceFrame(P& p, double left, double right, int channelCount) {
        double out[2] = {0.0, 0.0};
        // Bypass returns before anything ticks, so smoothers, fades, filters and meter keep their
        // values until it ends.
        if (p.record.bypass) {
            return {left, right};
        }
        const double g = p.inputGainSmoother.tick();
        // The dry signal is taken before the input gain, so that gain affects only the wet side of
        // the mix.
        const double dry[2] = {left, right};
        const double in[2] = {P::flushSubnormal(left * g), P::flushSubnormal(right * g)};
        double wet[2] = {in[0], in[1]};
        // At zero the chain is skipped and its filters, detector and drive smoother stand still.
        // The fade-in step sits inside this branch, so it can only continue a fade that is already
        // above zero.
        if (p.moduleFade > 0) {
            double stage[2] = {in[0], in[1]};
            if (p.loFiFade > 0) {
                double lofi[2] = {0.0, 0.0};
                for (int ch = 0; ch < channelCount; ++ch) {
                    lofi[ch] = P::runLoFi(p.channels[ch], in[ch]);
                }
                // The fade moves once, after both channels have run, and stays within 0 to 2000:
                // 2000 stays 2000 when on, and 1 becomes 0 when off.
                p.loFiFade =
                    p.loFiOn ? std::min(p.loFiFade, 1999) + 1 : std::max(p.loFiFade, 1) - 1;
                // K uses the fade after its step, so the first frame after switching off from 2000
                // already blends with 0.9995.
                const double K = p.loFiFade / 2000.0;
                for (int ch = 0; ch < channelCount; ++ch) {
                    stage[ch] = P::flushSubnormal((1.0 - K) * in[ch] + K * lofi[ch]);
                }
            }
            const double s = P::clampNormalized(p.record.slay);
            const double bias = (std::pow(3000.0, 1.0 - s) - 1.0) / 2999.0;
            for (int ch = 0; ch < channelCount; ++ch) {
                P::ChannelState& c = p.channels[ch];
                const double y = c.detectorShelf.tick(stage[ch]);
                // The bias is added before rectifying. At Slay 0 it is 1, so even silence drives
                // the detector towards 1 and the gain down towards its floor.
                const double d = std::fabs(P::flushSubnormal(y + bias));
                const double e = c.detector.tick(d);
                // Above the threshold the gain is threshold / e, so an envelope of 0.1 gives about
                // 0.316. From e = 1 upwards the floor holds the gain at 0.0316.
                if (e <= 0.0316227766) {
                    c.gain = 1.0;
                } else {
                    c.gain = std::max(0.0316227766 / e, 0.0316227766);
                }
                // NaN fails the comparison above, and std::max returns its first argument when
                // that is NaN, so without this step the gain itself would become NaN.
                if (std::isnan(e)) {
                    c.gain = 0.0316227766;
                }
            }
            // Ticked outside the channel loop, since a tick per channel would double the ramp's
            // speed in stereo.
            const double drive = p.driveSmoother.tick();
            double shaped[2] = {0.0, 0.0};
            for (int ch = 0; ch < channelCount; ++ch) {
                P::ChannelState& c = p.channels[ch];
                // The grouping matters for bit-exact comparison: stage * (gain * drive) can round
                // differently.
                const double v = P::flushSubnormal((stage[ch] * c.gain) * drive);
                shaped[ch] = P::flushSubnormal(P::saturate(c.bodyShelf.tick(v)));
            }
            bool blend = true;
            if (p.moduleOn) {
                // A finished fade takes the shaped signal unblended. The frame that steps from
                // 2999 to 3000 still goes through the blend, with M = 1.
                if (p.moduleFade >= 3000) {
                    wet[0] = shaped[0];
                    wet[1] = shaped[1];
                    blend = false;
                } else {
                    ++p.moduleFade;
                }
            } else {
                p.moduleFade = std::max(p.moduleFade, 1) - 1;
            }
            if (blend) {
                const double M = p.moduleFade / 3000.0;
                for (int ch = 0; ch < channelCount; ++ch) {
                    wet[ch] = P::flushSubnormal((1.0 - M) * stage[ch] + M * shaped[ch]);
                }
            }
        }
        // The mix ramp advances even while the module is off, when wet is just the gained input.
        const double m = p.mixSmoother.tick();
        for (int ch = 0; ch < channelCount; ++ch) {
            out[ch] = P::flushSubnormal((1.0 - m) * dry[ch] + m * wet[ch]);
        }
        // The meter gets the input after its gain and the output after the mix.
        p.updateMeter(in[0], in[1], out[0], out[1], channelCount);
        return {out[0], out[1]};
    }
};

} // namespace trv
