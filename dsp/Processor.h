#pragma once

#include "MeterMode.h"
#include "Parameters.h"
#include "ProcessorState.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace trv {

// The whole signal path: input gain, lo-fi band filter, biased peak-hold limiter, drive, Body
// shelf, saturator, Module On crossfade, dry/wet mix and meter ballistics. Plain value type: no
// heap, no locks, no virtual functions. All calls on one instance must come from one thread at a
// time.
class Processor {
public:
    // The smallest normal double; nonzero magnitudes below it are flushed to zero.
    static constexpr double kSmallestNormal = 2.2250738585072014e-308;
    static constexpr double kTwoPi = 6.283185307179586;
    static constexpr double kDbToLinear = 0.1151292546497;
    static constexpr double kThreshold = 0.0316227766;             // -30 dB, also the gain floor
    static constexpr double kDetectorFloor = 1.58489319246111e-05; // -96 dB
    // The defaults of Gain and Body are detents: at exactly these values the linear gains are
    // the stored constants, not the formula's (which gives 22.387199999999996 for the drive).
    static constexpr double kDriveDetentValue = rowOf(Parameter::gain).runtimeDefault;
    static constexpr double kDriveDetentGain = 22.3872;
    static constexpr double kBodyDetentValue = rowOf(Parameter::body).runtimeDefault;
    static constexpr double kBodyDetentGain = 0.8175320379;
    static constexpr double kLevelFloor = 0.000001;         // -120 dB, the lowest level reading
    static constexpr std::int32_t kLoFiFadeLength = 2000;   // frames
    static constexpr std::int32_t kModuleFadeLength = 3000; // frames

    // The fixed design of the signal path.
    static constexpr double kInputGainSmoothingHz = 5.0;
    static constexpr double kDriveSmoothingHz = 20.0;
    static constexpr double kMixSmoothingHz = 5.0;
    static constexpr double kLoFiLowSplitHz = 880.0; // the low band taken out of the lo-fi band
    static constexpr double kLoFiHighCutHz = 3300.0; // the top of the lo-fi band
    static constexpr double kPresenceHz = 3500.0;
    static constexpr double kPresenceQ = 0.6;
    static constexpr double kPresenceGain = 1.7783; // +5 dB
    static constexpr double kDetectorShelfHz = 120.0;
    static constexpr double kDetectorShelfQ = 0.5;
    static constexpr double kDetectorShelfGain = 0.501187; // -6 dB
    static constexpr double kBodyShelfHz = 320.0;
    static constexpr double kBodyShelfQ = 0.5;
    static constexpr double kDetectorAttackMs = 0.16905;
    static constexpr double kDetectorReleaseMs = 28.0035;
    static constexpr double kDetectorHoldMs = 13.138125;
    static constexpr double kLevelMeterAttackMs = 10.0;
    static constexpr double kLevelMeterReleaseMs = 200.0;
    static constexpr double kReductionMeterAttackMs = 200.0;
    static constexpr double kReductionMeterReleaseMs = 50.0;

    static double flushSubnormal(double x) {
        return (x != 0.0 && std::fabs(x) < kSmallestNormal) ? 0.0 : x;
    }

    // One-pole smoother moving `current` toward `target`.
    struct OnePole {
        double coeff = 0.0;
        double target = 0.0;
        double current = 0.0;

        void configure(double frequency, double sampleRate) {
            coeff = 1.0 - std::exp(frequency * (-kTwoPi) / sampleRate);
        }
        void clear() { current = 0.0; }
        double tick() {
            current = flushSubnormal((1.0 - coeff) * current + coeff * target);
            return current;
        }
    };

    // One-pole low-pass filter.
    struct LowPass {
        double coeff = 0.0;
        double state = 0.0;

        void configure(double frequency, double sampleRate) {
            coeff = 1.0 - std::exp(frequency * (-kTwoPi) / sampleRate);
        }
        void clear() { state = 0.0; }
        double tick(double x) {
            state = flushSubnormal((1.0 - coeff) * state + x * coeff);
            return state;
        }
    };

    // Direct form I biquad; coefficients are already divided by a0. Default is the identity.
    struct Biquad {
        double b0 = 1.0;
        double b1 = 0.0;
        double b2 = 0.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double x1 = 0.0;
        double x2 = 0.0;
        double y1 = 0.0;
        double y2 = 0.0;

        void clear() { x1 = x2 = y1 = y2 = 0.0; }
        double tick(double x) {
            double y = flushSubnormal((((b0 * x + b1 * x1) + b2 * x2) - a1 * y1) - a2 * y2);
            x2 = flushSubnormal(x1);
            x1 = flushSubnormal(x);
            y2 = flushSubnormal(y1);
            y1 = y;
            return y;
        }
    };

    // Peak detector with a hold time after every rise and a -96 dB silence floor.
    struct PeakHoldEnvelope {
        double attackCoeff = 0.0;
        double releaseCoeff = 0.0;
        double value = 0.0;
        std::int32_t holdSamples = 0;
        std::int32_t holdCounter = 0;

        void configure(double sampleRate);
        void clear() {
            value = 0.0;
            holdCounter = 0;
        }
        // The new value before it is flushed; tick() and the frame chain both start here.
        double advance(double x) {
            x = std::fabs(flushSubnormal(x));
            double target;
            if (holdCounter > 0 && x < value) {
                --holdCounter;
                target = value;
            } else {
                target = x < kDetectorFloor ? 0.0 : x;
            }
            double c;
            if (target > value) {
                c = attackCoeff;
                holdCounter = holdSamples;
            } else {
                c = releaseCoeff;
            }
            return value * (1.0 - c) + target * c;
        }
        double tick(double x) {
            value = flushSubnormal(advance(x));
            return value;
        }
    };

    // Meter ballistics: attack while the input is above the value, release otherwise.
    struct MeterEnvelope {
        double attackCoeff = 0.0;
        double releaseCoeff = 0.0;
        double value = 0.0;

        void configure(double attackMs, double releaseMs, double sampleRate);
        void clear() { value = 0.0; }
        double tick(double x) {
            x = std::fabs(x);
            const double c = value < x ? attackCoeff : releaseCoeff;
            value = flushSubnormal((1.0 - c) * value + x * c);
            return value;
        }
    };

    // Per-channel filters, detector and gain-computer gain.
    struct ChannelState {
        LowPass lowSplitA;
        LowPass lowSplitB;
        LowPass highCutA;
        LowPass highCutB;
        Biquad presence;
        Biquad detectorShelf;
        PeakHoldEnvelope detector;
        Biquad bodyShelf;
        double gain = 1.0;

        void clear();
    };

    // The two output samples of one frame.
    struct Frame {
        double left;
        double right;
    };

    explicit Processor(double sampleRate);

    void reset(double sampleRate);
    void configureRateDependentState(bool clearState);

    void setParameter(Parameter id, double value);
    void setParameters(const Parameters& values);
    void setBypass(bool bypass) { record.bypass = bypass; }
    const Parameters& parameters() const { return record; }

    // channelCount is 1 (mono: left only, right output 0) or 2. Unless bypassed, a non-finite
    // input sample is taken as 0.
    Frame processFrame(double left, double right, int channelCount);
    void processMono(const double* in, double* out, std::size_t count);
    void processMono(const float* in, float* out, std::size_t count);
    void processStereo(const double* inLeft, const double* inRight, double* outLeft,
                       double* outRight, std::size_t count);
    void processStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                       std::size_t count);

    static double runLoFi(ChannelState& channel, double x);
    // Advances the envelope of the current meter mode by one frame.
    void updateMeter(double in0, double in1, double out0, double out1, int channelCount);

    // 0 In, 1 Gain Reduction, 2 Out.
    std::uint32_t meterMode() const;
    // Gain Reduction: the reduction in bels, -log10(1 - slay + reduction meter), which may be
    // infinite or NaN. In and Out have no needle of their own (0): their reading is the level.
    double meterNeedle() const;
    // The reading to publish after a block, in dB: In and Out the level in dBFS, floored at
    // -120 dB; Gain Reduction 20 max(needle, 0), or 0 while bypassed, with Module On off or with
    // a non-finite needle.
    double meterDecibels() const;
    // The mode a reading belongs to: meterMode(), but no mode for a level while bypassed.
    std::int32_t meterReadingMode() const;
    ProcessorState state() const;

    static Biquad makePeak(double frequency, double q, double linearGain, double sampleRate);
    static Biquad makeLowShelf(double frequency, double q, double linearGain, double sampleRate);
    static double saturate(double x) { return x / ((0.25 * x) * x + 1.0); }
    static double slayBias(double slay);
    static double clampNormalized(double x);
    static double dbToLinear(double dB) { return std::exp(dB * kDbToLinear); }
    static double gainDecibels(double x);
    // The inverse of gainDecibels: 0 at or below 0 dB and for non-finite input, 1 from 36 dB.
    static double gainNormalized(double decibels);
    static double inputDecibels(double x);
    static double bodyDecibels(double x);

private:
    friend struct ProcessorTestAccess; // tests inspect and drive the members directly

    static double bodyGain(double body);
    void applyBody();
    void applyGain(double x);
    void applyLoFi(double x);
    void applyModuleOn(double x);
    // A switch is on from 0.5; its off-to-on edge (as `seenOn` last saw it) restarts `fade` from
    // its first frame. Returns the new state.
    static bool switchFade(double x, bool& seenOn, std::int32_t& fade);
    // Block processing for 1 or 2 channels (the right pointers are not used in mono).
    template <int kChannels, typename Sample>
    void processBlock(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                      Sample* outRight, std::size_t count);

    Parameters record;
    double sampleRate;
    OnePole inputGainSmoother;
    OnePole driveSmoother;
    OnePole mixSmoother;
    ChannelState channels[2];
    MeterEnvelope levelMeter;
    MeterEnvelope reductionMeter;
    std::int32_t loFiFade = kLoFiFadeLength;
    std::int32_t moduleFade = kModuleFadeLength;
    bool loFiOn = false;
    bool moduleOn = true;
    bool moduleOnPrevious = false;
    // slayBias(record.slay), kept current by every write of record.slay so frames skip the pow.
    double slayBiasValue = 0.0;
    // Settled blocks run the AVX build of the lane kernels where the processor has it.
    bool wideLanes = false;
};

} // namespace trv
