/*
 * Takes audio through an input gain, an optional lo-fi filter, a detector that sets each channel's
 * gain reduction, a drive with shelf and saturation, and a dry/wet mix, then feeds one meter. The
 * setters store values and move smoother targets, flags and coefficients; the block calls advance
 * the running state. While a fade is under way, processBlock sends single frames through
 * processFrame, and once nothing switches it hands the rest of the block to a lane kernel. Both
 * paths share the same filters, smoothers and meters, so a change to the arithmetic of one must be
 * made in the other too.
 */
#include "Processor.h"

#include "LaneKernels.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace trv {

// --- primitives --------------------------------------------------------------------------------

void Processor::PeakHoldEnvelope::configure(double sampleRate) {
    attackCoeff = 1.0 - std::exp(-1000.0 / (kDetectorAttackMs * sampleRate));
    releaseCoeff = 1.0 - std::exp(-1000.0 / (kDetectorReleaseMs * sampleRate));
    // The hold is cut to whole samples, so a time shorter than one sample gives no hold at all.
    holdSamples = static_cast<std::int32_t>(sampleRate * kDetectorHoldMs / 1000.0);
}

void Processor::MeterEnvelope::configure(double attackMs, double releaseMs, double sampleRate) {
    // The 1000 turns milliseconds into seconds. A time of 1 ms at 48000 Hz gives 1 - exp(-1/48),
    // about 0.0206: each tick moves the meter about 2% of the way to its input, and after 1 ms it
    // has covered some 63%.
    attackCoeff = 1.0 - std::exp(-1000.0 / (attackMs * sampleRate));
    releaseCoeff = 1.0 - std::exp(-1000.0 / (releaseMs * sampleRate));
}

void Processor::ChannelState::clear() {
    lowSplitA.clear();
    lowSplitB.clear();
    highCutA.clear();
    highCutB.clear();
    presence.clear();
    detectorShelf.clear();
    detector.clear();
    bodyShelf.clear();
    // The idle kernel meters this gain without running the detector, so a cleared channel has to
    // hold 1, meaning no reduction.
    gain = 1.0;
}

namespace {

// The terms both cookbook designs start from: the amplitude A (square root of the linear gain),
// cos w0 and alpha = sin w0 / 2Q.
struct CookbookTerms {
    double A;
    double c;
    double alpha;
};

CookbookTerms cookbookTerms(double frequency, double q, double linearGain, double sampleRate) {
    const double w0 = frequency * Processor::kTwoPi / sampleRate;
    return {std::sqrt(linearGain), std::cos(w0), std::sin(w0) / (q + q)};
}

} // namespace

// Dividing by a0 lets the filter run with an implied leading feedback coefficient of 1. A linear
// gain of 1 makes A equal 1, so the feed-forward and feedback terms match and the signal passes
// unchanged.
Processor::Biquad Processor::makePeak(double frequency, double q, double linearGain,
                                      double sampleRate) {
    const auto [A, c, alpha] = cookbookTerms(frequency, q, linearGain, sampleRate);
    const double a0 = 1.0 + alpha / A;
    Biquad b;
    b.b0 = (1.0 + alpha * A) / a0;
    b.b1 = (-2.0 * c) / a0;
    b.b2 = (1.0 - alpha * A) / a0;
    b.a1 = (-2.0 * c) / a0;
    b.a2 = (1.0 - alpha / A) / a0;
    return b;
}

// The gain reaches linearGain at 0 Hz and 1 at half the sample rate. With linearGain 0.25, A is
// 0.5 and the b terms sum to 0.25 times the sum of 1, a1 and a2.
Processor::Biquad Processor::makeLowShelf(double frequency, double q, double linearGain,
                                          double sampleRate) {
    const auto [A, c, alpha] = cookbookTerms(frequency, q, linearGain, sampleRate);
    const double rootA = std::sqrt(A);
    const double k = (rootA + rootA) * alpha;
    const double a0 = ((A + 1.0) + (A - 1.0) * c) + k;
    Biquad b;
    b.b0 = (A * (((A + 1.0) - (A - 1.0) * c) + k)) / a0;
    b.b1 = ((A + A) * ((A - 1.0) - (A + 1.0) * c)) / a0;
    b.b2 = (A * (((A + 1.0) - (A - 1.0) * c) - k)) / a0;
    b.a1 = (-2.0 * ((A - 1.0) + (A + 1.0) * c)) / a0;
    b.a2 = (((A + 1.0) + (A - 1.0) * c) - k) / a0;
    return b;
}

// The result is added to the detector's input, so below slay 1 the detector sees a level even in
// silence. Slay 0.5 gives (54.77 - 1) / 2999, about 0.018.
double Processor::slayBias(double slay) {
    // An exponential taper from 1 at slay 0 to exactly 0 at slay 1.
    return (std::pow(3000.0, 1.0 - clampNormalized(slay)) - 1.0) / 2999.0;
}

double Processor::clampNormalized(double x) {
    // NaN needs its own test: it fails both comparisons and would otherwise be returned as it
    // came.
    if (std::isnan(x) || x < 0.0) {
        return 0.0;
    }
    return x > 1.0 ? 1.0 : x;
}

namespace {

constexpr ParameterRow kGainRow = rowOf(Parameter::gain);
constexpr ParameterRow kInputGainRow = rowOf(Parameter::inputGain);
constexpr ParameterRow kBodyRow = rowOf(Parameter::body);
constexpr double kGainCurve = 1.2; // Gain's decibels follow x^1.2 up to the top of its range

// A normalized value in [0, 1] on a parameter's plain range.
double plainOf(const ParameterRow& row, double x) {
    // Input Gain at 0.8 gives 0.8 * 120 - 96 = 0 dB.
    return x * (row.maxPlain - row.minPlain) + row.minPlain;
}

} // namespace

double Processor::gainDecibels(double x) {
    // The default position 0.7868 raised to 1.2 is 0.75, which gives 27 dB.
    return kGainRow.maxPlain * std::pow(clampNormalized(x), kGainCurve);
}

double Processor::gainNormalized(double decibels) {
    // Positive infinity gives 0 like NaN does, while a finite value past the top of the range
    // gives 1.
    if (!std::isfinite(decibels) || decibels <= 0.0) {
        return 0.0;
    }
    return decibels >= kGainRow.maxPlain ? 1.0
                                         : std::pow(decibels / kGainRow.maxPlain, 1.0 / kGainCurve);
}

double Processor::inputDecibels(double x) {
    // NaN has to be caught before fmin, which would return its other argument, 1, and so turn a
    // bad value into the full 24 dB.
    if (std::isnan(x) || x < 0.0) {
        return kInputGainRow.minPlain;
    }
    return plainOf(kInputGainRow, std::fmin(x, 1.0));
}

double Processor::bodyDecibels(double x) {
    // As for the input gain, NaN must land at the bottom of the range and not, through fmin, at
    // the top.
    if (std::isnan(x) || x < 0.0) {
        return kBodyRow.minPlain;
    }
    return plainOf(kBodyRow, std::fmin(x, 1.0));
}

// --- construction and configuration ------------------------------------------------------------

Processor::Processor(double rate) : sampleRate(rate > 0.0 ? rate : 44100.0) {
    // The processor features may not have been probed yet if a Processor is constructed during
    // static initialization, so the probe is requested before the query.
    __builtin_cpu_init();
    // Selects between the two builds of each kernel. They give the same bits, but the AVX one
    // cannot run on a processor without AVX.
    wideLanes = __builtin_cpu_supports("avx");
    inputGainSmoother.configure(kInputGainSmoothingHz, sampleRate);
    // The targets are written directly instead of through setParameter. Input Gain's default of
    // 0.8 is 0 dB, hence 1 here.
    inputGainSmoother.target = 1.0;
    driveSmoother.configure(kDriveSmoothingHz, sampleRate);
    driveSmoother.target = kDriveDetentGain;
    mixSmoother.configure(kMixSmoothingHz, sampleRate);
    mixSmoother.target = 1.0;
    // The bias is cached, so whatever changes record.slay has to recompute it as well.
    slayBiasValue = slayBias(record.slay);
    configureRateDependentState(true);
}

// A rate that is zero, negative or NaN keeps the current one. The parameter record and both fade
// positions survive a reset, so a fade under way carries on from where it was.
void Processor::reset(double rate) {
    if (rate > 0.0) {
        sampleRate = rate;
    }
    // The drive smoother keeps its construction-rate coefficient and its value: the drive does
    // not ramp up from silence again after a transport restart, as input gain and mix do.
    inputGainSmoother.configure(kInputGainSmoothingHz, sampleRate);
    inputGainSmoother.clear();
    mixSmoother.configure(kMixSmoothingHz, sampleRate);
    mixSmoother.clear();
    configureRateDependentState(true);
}

void Processor::configureRateDependentState(bool clearState) {
    // The body shelf is rebuilt from the record, which must therefore hold the current Body value
    // before this runs.
    const double body = bodyGain(record.body);
    for (ChannelState& c : channels) {
        c.lowSplitA.configure(kLoFiLowSplitHz, sampleRate);
        c.lowSplitB.configure(kLoFiLowSplitHz, sampleRate);
        c.highCutA.configure(kLoFiHighCutHz, sampleRate);
        c.highCutB.configure(kLoFiHighCutHz, sampleRate);
        c.presence = makePeak(kPresenceHz, kPresenceQ, kPresenceGain, sampleRate);
        c.detectorShelf =
            makeLowShelf(kDetectorShelfHz, kDetectorShelfQ, kDetectorShelfGain, sampleRate);
        c.detector.configure(sampleRate);
        c.bodyShelf = makeLowShelf(kBodyShelfHz, kBodyShelfQ, body, sampleRate);
        if (clearState) {
            c.clear();
        }
    }
    levelMeter.configure(kLevelMeterAttackMs, kLevelMeterReleaseMs, sampleRate);
    reductionMeter.configure(kReductionMeterAttackMs, kReductionMeterReleaseMs, sampleRate);
    if (clearState) {
        levelMeter.clear();
        reductionMeter.clear();
    }
}

// --- parameters --------------------------------------------------------------------------------

double Processor::bodyGain(double body) {
    // The exact comparison makes the detent position yield its constant to the last bit. The
    // formula comes close to it: 0.825 is -1.75 dB, or about 0.8175.
    return body == kBodyDetentValue ? kBodyDetentGain : dbToLinear(bodyDecibels(body));
}

void Processor::applyBody() {
    const double g = bodyGain(record.body);
    for (ChannelState& c : channels) {
        const Biquad shelf = makeLowShelf(kBodyShelfHz, kBodyShelfQ, g, sampleRate);
        // Only the coefficients are copied. Assigning the whole Biquad would also replace the
        // filter's history and could click when Body moves during playback.
        c.bodyShelf.b0 = shelf.b0;
        c.bodyShelf.b1 = shelf.b1;
        c.bodyShelf.b2 = shelf.b2;
        c.bodyShelf.a1 = shelf.a1;
        c.bodyShelf.a2 = shelf.a2;
    }
}

void Processor::applyGain(double x) {
    record.gain = x;
    // Only the target moves here; the drive follows it frame by frame. As with Body, the detent
    // position takes its constant without going through pow.
    driveSmoother.target = x == kDriveDetentValue ? kDriveDetentGain : dbToLinear(gainDecibels(x));
}

// A rising edge sets the count to 1, since processFrame runs a stage only while its count is above
// 0. A repeated "on" leaves the count alone, and a falling edge only clears the flag, so that the
// frames count down from the position reached.
bool Processor::switchFade(double x, bool& seenOn, std::int32_t& fade) {
    const bool on = x >= 0.5;
    if (on && !seenOn) {
        fade = 1;
    }
    seenOn = on;
    return on;
}

void Processor::applyLoFi(double x) {
    record.loFi = x;
    // The result is not needed, because loFiOn serves both as the edge memory and as the flag the
    // frames read.
    switchFade(x, loFiOn, loFiFade);
}

void Processor::applyModuleOn(double x) {
    record.moduleOn = x;
    // Module On keeps the edge detector apart from the flag the frames read.
    moduleOn = switchFade(x, moduleOnPrevious, moduleFade);
}

void Processor::setParameter(Parameter id, double value) {
    const double x = clampNormalized(value);
    switch (id) {
    case Parameter::gain:
        applyGain(x);
        break;
    case Parameter::body:
        record.body = x;
        applyBody();
        break;
    case Parameter::slay:
        record.slay = x;
        // Unlike the gains and the mix, the bias is not smoothed: the next frame uses the new
        // value at once.
        slayBiasValue = slayBias(x);
        break;
    case Parameter::loFi:
        applyLoFi(x);
        break;
    case Parameter::moduleOn:
        applyModuleOn(x);
        break;
    case Parameter::mix:
        record.mix = x;
        mixSmoother.target = x;
        break;
    case Parameter::inputGain:
        record.inputGain = x;
        inputGainSmoother.target = dbToLinear(inputDecibels(x));
        break;
    case Parameter::meterMode:
        record.meterMode = x;
        break;
    case Parameter::bypass:
        record.bypass = x >= 0.5;
        break;
    }
}

// The body is only recorded at first, and the shelf is computed once at the end from that record.
// The fades see the same edges as through setParameter, so loading a state with a switch newly on
// starts a crossfade.
void Processor::setParameters(const Parameters& values) {
    // A value that is not >= 0 (negative or NaN) becomes 0, then the upper limit applies.
    const auto limit = [](double x) {
        return std::fmin(x >= 0.0 ? x : 0.0, 1.0);
    };
    applyGain(limit(values.gain));
    record.body = limit(values.body);
    setParameter(Parameter::slay, values.slay);
    applyLoFi(limit(values.loFi));
    applyModuleOn(limit(values.moduleOn));
    setParameter(Parameter::mix, values.mix);
    setParameter(Parameter::inputGain, values.inputGain);
    setParameter(Parameter::meterMode, values.meterMode);
    record.bypass = values.bypass;
    applyBody();
}

// --- lo-fi stage and metering ------------------------------------------------------------------

double Processor::runLoFi(ChannelState& channel, double x) {
    // Two low-pass steps in series isolate the low band, and subtracting it from the input leaves
    // what lies above the split. Two high cuts and the presence peak then shape that remainder.
    const double a = channel.lowSplitA.tick(x);
    const double b = channel.lowSplitB.tick(a);
    // The difference is flushed because subnormal numbers would slow down the filters that follow.
    const double h = flushSubnormal(x - b);
    const double p = channel.highCutA.tick(h);
    const double q = channel.highCutB.tick(p);
    return channel.presence.tick(q);
}

std::uint32_t Processor::meterMode() const {
    // The cast to unsigned is sound because meterModeOf yields only 0, 1 or 2, never the negative
    // code for no mode.
    return static_cast<std::uint32_t>(meterModeOf(record.meterMode));
}

// Only the envelope of the current mode advances; the other keeps its last value. In and Out share
// one envelope, so switching between them glides on from the previous level. Stereo is metered as
// the mid, so channels of 0.5 and -0.5 read as 0.
void Processor::updateMeter(double in0, double in1, double out0, double out1, int channelCount) {
    switch (meterMode()) {
    case kMeterModeIn:
        levelMeter.tick(channelCount == 1 ? in0 : (in0 + in1) * 0.5);
        break;
    case kMeterModeGainReduction:
        reductionMeter.tick(channelCount == 1 ? channels[0].gain
                                              : (channels[0].gain + channels[1].gain) * 0.5);
        break;
    default:
        levelMeter.tick(channelCount == 1 ? out0 : (out0 + out1) * 0.5);
        break;
    }
}

double Processor::meterNeedle() const {
    if (meterMode() != kMeterModeGainReduction) {
        return 0.0;
    }
    // With slay 1 and a metered gain of 0.1 this is -log10(0.1) = 1. A lower slay adds to the
    // argument, so the same gain at slay 0 gives a slightly negative number. At slay 1 a metered
    // value of 0 gives infinity.
    return -std::log10(1.0 - record.slay + reductionMeter.value);
}

double Processor::meterDecibels() const {
    if (meterMode() != kMeterModeGainReduction) {
        // The floor keeps silence from reaching log10 as 0.
        return 20.0 * std::log10(std::max(levelMeter.value, kLevelFloor));
    }
    const double needle = meterNeedle();
    // With the module off or bypassed, the envelope may still hold an old reduction, so 0 dB is
    // reported instead. The finite test catches the infinite needle.
    const bool reducing = !record.bypass && record.moduleOn >= 0.5 && std::isfinite(needle);
    return reducing ? 20.0 * std::max(needle, 0.0) : 0.0;
}

std::int32_t Processor::meterReadingMode() const {
    const auto mode = static_cast<std::int32_t>(meterMode());
    // Bypass stops the level envelope, so its value belongs to neither In nor Out. Gain Reduction
    // keeps its code, because meterDecibels reports a plain 0 for it under bypass.
    return record.bypass && mode != kMeterModeGainReduction ? kMeterModeNone : mode;
}

ProcessorState Processor::state() const {
    ProcessorState s;
    s.sampleRate = sampleRate;
    // The smoothers' current values are copied, not their targets, so a snapshot taken during a
    // ramp shows the ramp.
    s.inputGain = inputGainSmoother.current;
    s.drive = driveSmoother.current;
    s.mix = mixSmoother.current;
    s.gainLeft = channels[0].gain;
    s.gainRight = channels[1].gain;
    s.levelMeter = levelMeter.value;
    s.reductionMeter = reductionMeter.value;
    s.loFiFade = loFiFade;
    s.moduleFade = moduleFade;
    s.loFiOn = loFiOn;
    s.moduleOn = moduleOn;
    return s;
}

// --- frame processing --------------------------------------------------------------------------

Processor::Frame Processor::processFrame(double left, double right, int channelCount) {
    double out[2] = {0.0, 0.0};
    // Bypass returns the samples as they came, non-finite ones included, and freezes smoothers,
    // fades, filters and meters until it ends.
    if (record.bypass) {
        return {left, right};
    }

    // One bad sample from upstream must not stay in the filter and envelope states.
    left = std::isfinite(left) ? left : 0.0;
    right = std::isfinite(right) ? right : 0.0;
    // Each smoother ticks once per frame, outside the channel loops. A tick per channel would
    // double its speed in stereo and give the channels different gains.
    const double g = inputGainSmoother.tick();
    // The dry side is taken before the input gain, so at mix 0 that gain has no effect on the
    // output. The wet side starts after it, which is what remains when the module is off.
    const double dry[2] = {left, right};
    const double in[2] = {flushSubnormal(left * g), flushSubnormal(right * g)};
    double wet[2] = {in[0], in[1]};

    // At count 0 the filters, the detector and the drive smoother stand still and keep their
    // state.
    if (moduleFade > 0) {
        double stage[2] = {in[0], in[1]};
        // This fade advances only inside the module stage, so a Lo-Fi change made while the module
        // is off waits until the module runs.
        if (loFiFade > 0) {
            double lofi[2] = {0.0, 0.0};
            for (int ch = 0; ch < channelCount; ++ch) {
                lofi[ch] = runLoFi(channels[ch], in[ch]);
            }
            // The count is limited before the step, so it can pass neither end. Switched on, it
            // stays at kLoFiFadeLength once there; switched off, a count of 1 goes to 0, and from
            // the next frame on the filters no longer run.
            loFiFade = loFiOn
                           ? (loFiFade < kLoFiFadeLength - 1 ? loFiFade : kLoFiFadeLength - 1) + 1
                           : (loFiFade > 1 ? loFiFade : 1) - 1;
            const double K = static_cast<double>(loFiFade) / kLoFiFadeLength;
            for (int ch = 0; ch < channelCount; ++ch) {
                stage[ch] = flushSubnormal((1.0 - K) * in[ch] + K * lofi[ch]);
            }
        }

        const double bias = slayBiasValue;
        for (int ch = 0; ch < channelCount; ++ch) {
            ChannelState& c = channels[ch];
            // The shelf colours only what the detector hears; the audio path continues from stage.
            const double y = c.detectorShelf.tick(stage[ch]);
            // The bias is added before the absolute value, so it raises positive samples and
            // offsets negative ones.
            const double d = std::fabs(flushSubnormal(y + bias));
            // The new envelope is stored in the branches below, so that a subnormal result can be
            // replaced by 0 first.
            const double e = c.detector.advance(d);
            if (e != 0.0 && std::fabs(e) < kSmallestNormal) {
                c.detector.value = 0.0;
                c.gain = 1.0;
            } else {
                c.detector.value = e;
                // The quotient would bring the envelope back to the threshold: twice the threshold
                // gives 0.5, unless the floor is higher. The floor is the threshold itself,
                // reached once the envelope is 1 or more. An envelope of 0 makes the quotient
                // infinite, but the first test then picks 1.
                const double r = kThreshold / e;
                // Written so that a NaN envelope gives the floor.
                c.gain = e <= kThreshold ? 1.0 : (r > kThreshold ? r : kThreshold);
            }
        }

        const double drive = driveSmoother.tick();
        double shaped[2] = {0.0, 0.0};
        for (int ch = 0; ch < channelCount; ++ch) {
            ChannelState& c = channels[ch];
            // The order of the products matches the lane kernel's. Rounding makes floating-point
            // products depend on grouping, so another order could change the last bits where one
            // path takes over from the other.
            const double v = flushSubnormal((stage[ch] * c.gain) * drive);
            const double y = c.bodyShelf.tick(v);
            shaped[ch] = flushSubnormal(saturate(y));
        }

        // A fully faded-in module takes the shaped signal exactly. This branch still runs per
        // frame while the lo-fi fade is moving.
        if (moduleOn && moduleFade >= kModuleFadeLength) {
            wet[0] = shaped[0];
            wet[1] = shaped[1];
        } else {
            // The count steps as for lo-fi, limited first and then moved by one. Switching off at
            // full count lands one below it, so the fade starts on this very frame.
            moduleFade = moduleOn ? moduleFade + 1 : (moduleFade > 1 ? moduleFade : 1) - 1;
            const double M = static_cast<double>(moduleFade) / kModuleFadeLength;
            for (int ch = 0; ch < channelCount; ++ch) {
                wet[ch] = flushSubnormal((1.0 - M) * stage[ch] + M * shaped[ch]);
            }
        }
    }

    const double m = mixSmoother.tick();
    for (int ch = 0; ch < channelCount; ++ch) {
        // With m at 0.25, a dry 0.4 and a wet 0.8 give 0.3 + 0.2 = 0.5.
        out[ch] = flushSubnormal((1.0 - m) * dry[ch] + m * wet[ch]);
    }
    // The meter comes last because it may need the finished output or the gains set in this frame.
    updateMeter(in[0], in[1], out[0], out[1], channelCount);
    return {out[0], out[1]};
}

namespace {

// Calls run with the meter mode as a compile-time constant.
template <typename Run> void withMeterMode(std::uint32_t mode, Run run) {
    // Fixing the mode at compile time keeps its test out of the kernels' inner loops. The default
    // is Out, as in updateMeter, so both paths meter the same signal.
    switch (mode) {
    case kMeterModeIn:
        return run(std::integral_constant<std::uint32_t, kMeterModeIn>{});
    case kMeterModeGainReduction:
        return run(std::integral_constant<std::uint32_t, kMeterModeGainReduction>{});
    default:
        return run(std::integral_constant<std::uint32_t, kMeterModeOut>{});
    }
}

} // namespace

// An output may share the buffer of its own input, since each sample is read before its place is
// written. It must not share the other channel's input: under bypass, outLeft[i] is written before
// inRight[i] is read.
template <int kChannels, typename Sample>
void Processor::processBlock(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                             Sample* outRight, std::size_t count) {
    if (record.bypass) {
        for (std::size_t i = 0; i < count; ++i) {
            outLeft[i] = inLeft[i];
            if constexpr (kChannels == 2) {
                outRight[i] = inRight[i];
            }
        }
        return;
    }
    // Fades run frame by frame through the plain chain; once nothing is switching, the rest of
    // the block goes through a lane kernel chosen for the settings.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rest = count - i;
        const Sample* inL = inLeft + i;
        const Sample* inR = kChannels == 2 ? inRight + i : nullptr;
        Sample* outL = outLeft + i;
        Sample* outR = kChannels == 2 ? outRight + i : nullptr;
        const std::uint32_t mode = meterMode();
        const bool idle = moduleFade <= 0;
        // The flags are tested along with the counts because a switch just turned off still has
        // its full count. Its fade has to be counted down by processFrame first.
        const bool settled = moduleOn && moduleFade >= kModuleFadeLength &&
                             (loFiFade == 0 || (loFiOn && loFiFade == kLoFiFadeLength));
        if (idle || settled) {
            // In mono, the right lane repeats channel 0's arithmetic on this copy. What the kernel
            // stores back there is dropped, and channels[1] stays untouched. The copy must outlive
            // the kernel call, as the state only refers to it.
            ChannelState scratch = channels[0];
            // The members are filled by position, so this order must follow the struct. When
            // settled, the last one is exactly 0 or 1, as the lo-fi count is at one of its ends.
            laneKernels::KernelState state{
                channels[0],       kChannels == 2 ? channels[1] : scratch,
                inputGainSmoother, driveSmoother,
                mixSmoother,       mode == kMeterModeGainReduction ? reductionMeter : levelMeter,
                slayBiasValue,     static_cast<double>(loFiFade) / kLoFiFadeLength};
            using namespace laneKernels;
            withMeterMode(mode, [&](auto kMode) {
                constexpr std::uint32_t m = decltype(kMode)::value;
                // The idle test comes first because the module's fade decides alone: at count 0
                // the lo-fi count may stand anywhere and is left as it is.
                if (idle) {
                    (wideLanes ? runIdleWide<kChannels, m, Sample>
                               : runIdle<kChannels, m, Sample>)(state, inL, inR, outL, outR, rest);
                } else if (loFiFade == 0) {
                    (wideLanes ? runActiveWide<kChannels, false, m, Sample>
                               : runActive<kChannels, false, m, Sample>)(state, inL, inR, outL,
                                                                         outR, rest);
                } else {
                    (wideLanes ? runActiveWide<kChannels, true, m, Sample>
                               : runActive<kChannels, true, m, Sample>)(state, inL, inR, outL, outR,
                                                                        rest);
                }
            });
            // The kernel has consumed all remaining frames, and going on would process them twice.
            return;
        }
        if constexpr (kChannels == 2) {
            // A fade can end on this frame; the next pass tests again and may then switch to a
            // kernel in the middle of the block.
            const Frame f = processFrame(*inL, *inR, 2);
            *outL = static_cast<Sample>(f.left);
            *outR = static_cast<Sample>(f.right);
        } else {
            *outL = static_cast<Sample>(processFrame(*inL, 0.0, 1).left);
        }
    }
}

void Processor::processMono(const double* in, double* out, std::size_t count) {
    // A null buffer or a count of 0 leaves output and state untouched.
    if (in != nullptr && out != nullptr && count != 0) {
        processBlock<1>(in, in, out, out, count);
    }
}

void Processor::processMono(const float* in, float* out, std::size_t count) {
    if (in != nullptr && out != nullptr && count != 0) {
        // Float samples are widened to double for the processing and narrowed only when stored.
        processBlock<1>(in, in, out, out, count);
    }
}

void Processor::processStereo(const double* inLeft, const double* inRight, double* outLeft,
                              double* outRight, std::size_t count) {
    // One null pointer among the four skips the whole call; the channel that has its buffers is
    // not processed alone.
    if (inLeft != nullptr && inRight != nullptr && outLeft != nullptr && outRight != nullptr &&
        count != 0) {
        processBlock<2>(inLeft, inRight, outLeft, outRight, count);
    }
}

void Processor::processStereo(const float* inLeft, const float* inRight, float* outLeft,
                              float* outRight, std::size_t count) {
    if (inLeft != nullptr && inRight != nullptr && outLeft != nullptr && outRight != nullptr &&
        count != 0) {
        processBlock<2>(inLeft, inRight, outLeft, outRight, count);
    }
}

} // namespace trv
