#include "Processor.h"

#include "ChannelLanes.h"

#include <cmath>
#include <type_traits>

namespace trv {

// --- primitives --------------------------------------------------------------------------------

void Processor::PeakHoldEnvelope::configure(double sampleRate) {
    attackCoeff = 1.0 - std::exp(-1000.0 / (0.16905 * sampleRate));
    releaseCoeff = 1.0 - std::exp(-1000.0 / (28.0035 * sampleRate));
    holdSamples = static_cast<std::int32_t>(sampleRate * 13.138125 / 1000.0);
}

void Processor::MeterEnvelope::configure(double attackMs, double releaseMs, double sampleRate) {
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
    gain = 1.0;
}

Processor::Biquad Processor::makePeak(double frequency, double q, double linearGain,
                                      double sampleRate) {
    const double A = std::sqrt(linearGain);
    const double w0 = frequency * kTwoPi / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    const double alpha = s / (q + q);
    const double a0 = 1.0 + alpha / A;
    Biquad b;
    b.b0 = (1.0 + alpha * A) / a0;
    b.b1 = (-2.0 * c) / a0;
    b.b2 = (1.0 - alpha * A) / a0;
    b.a1 = (-2.0 * c) / a0;
    b.a2 = (1.0 - alpha / A) / a0;
    return b;
}

Processor::Biquad Processor::makeLowShelf(double frequency, double q, double linearGain,
                                          double sampleRate) {
    const double A = std::sqrt(linearGain);
    const double w0 = frequency * kTwoPi / sampleRate;
    const double s = std::sin(w0);
    const double c = std::cos(w0);
    const double alpha = s / (q + q);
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

double Processor::slayBias(double slay) {
    return (std::pow(3000.0, 1.0 - clampNormalized(slay)) - 1.0) / 2999.0;
}

double Processor::clampNormalized(double x) {
    if (std::isnan(x) || x < 0.0) {
        return 0.0;
    }
    return x > 1.0 ? 1.0 : x;
}

double Processor::gainDecibels(double x) {
    return 36.0 * std::pow(clampNormalized(x), 1.2);
}

double Processor::inputDecibels(double x) {
    if (std::isnan(x) || x < 0.0) {
        return -96.0;
    }
    return std::fmin(x, 1.0) * 120.0 - 96.0;
}

double Processor::bodyDecibels(double x) {
    if (std::isnan(x) || x < 0.0) {
        return -10.0;
    }
    return std::fmin(x, 1.0) * 10.0 - 10.0;
}

// --- construction and configuration ------------------------------------------------------------

Processor::Processor(double rate) : sampleRate(rate > 0.0 ? rate : 44100.0) {
    inputGainSmoother.configure(5.0, sampleRate);
    inputGainSmoother.target = 1.0;
    driveSmoother.configure(20.0, sampleRate);
    driveSmoother.target = kDriveDetentGain;
    mixSmoother.configure(5.0, sampleRate);
    mixSmoother.target = 1.0;
    slayBiasValue = slayBias(record.slay);
    configureRateDependentState(true);
}

void Processor::reset(double rate) {
    if (rate > 0.0) {
        sampleRate = rate;
    }
    inputGainSmoother.configure(5.0, sampleRate);
    inputGainSmoother.clear();
    mixSmoother.configure(5.0, sampleRate);
    mixSmoother.clear();
    configureRateDependentState(true);
}

void Processor::configureRateDependentState(bool clearState) {
    const double body = bodyGain(record.body);
    for (ChannelState& c : channels) {
        c.lowSplitA.configure(880.0, sampleRate);
        c.lowSplitB.configure(880.0, sampleRate);
        c.highCutA.configure(3300.0, sampleRate);
        c.highCutB.configure(3300.0, sampleRate);
        c.presence = makePeak(3500.0, 0.6, 1.7783, sampleRate);
        c.detectorShelf = makeLowShelf(120.0, 0.5, 0.501187, sampleRate);
        c.detector.configure(sampleRate);
        c.bodyShelf = makeLowShelf(320.0, 0.5, body, sampleRate);
        if (clearState) {
            c.clear();
        }
    }
    levelMeter.configure(10.0, 200.0, sampleRate);
    reductionMeter.configure(200.0, 50.0, sampleRate);
    if (clearState) {
        levelMeter.clear();
        reductionMeter.clear();
    }
}

// --- parameters --------------------------------------------------------------------------------

double Processor::bodyGain(double body) {
    return body == kBodyDetentValue ? kBodyDetentGain : dbToLinear(10.0 * body - 10.0);
}

void Processor::applyBody() {
    const double g = bodyGain(record.body);
    for (ChannelState& c : channels) {
        const Biquad shelf = makeLowShelf(320.0, 0.5, g, sampleRate);
        c.bodyShelf.b0 = shelf.b0;
        c.bodyShelf.b1 = shelf.b1;
        c.bodyShelf.b2 = shelf.b2;
        c.bodyShelf.a1 = shelf.a1;
        c.bodyShelf.a2 = shelf.a2;
    }
}

void Processor::applyGain(double x) {
    record.gain = x;
    driveSmoother.target = x == kDriveDetentValue ? kDriveDetentGain : dbToLinear(gainDecibels(x));
}

void Processor::applyLoFi(double x) {
    record.loFi = x;
    const bool on = x >= 0.5;
    if (on && !loFiOn) {
        loFiFade = 1;
    }
    loFiOn = on;
}

void Processor::applyModuleOn(double x) {
    record.moduleOn = x;
    const bool on = x >= 0.5;
    if (on && !moduleOnPrevious) {
        moduleFade = 1;
    }
    moduleOnPrevious = on;
    moduleOn = on;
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
        inputGainSmoother.target = dbToLinear(120.0 * x - 96.0);
        break;
    case Parameter::meterMode:
        record.meterMode = x;
        break;
    case Parameter::bypass:
        record.bypass = x >= 0.5;
        break;
    }
}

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

void Processor::updateBodyCoefficients() {
    applyBody();
}

// --- lo-fi stage and metering ------------------------------------------------------------------

double Processor::runLoFi(ChannelState& channel, double x) {
    const double a = channel.lowSplitA.tick(x);
    const double b = channel.lowSplitB.tick(a);
    const double h = flushSubnormal(x - b);
    const double p = channel.highCutA.tick(h);
    const double q = channel.highCutB.tick(p);
    return channel.presence.tick(q);
}

std::uint32_t Processor::meterMode() const {
    const double x = record.meterMode;
    if (x < 0.25) {
        return 0;
    }
    return x < 0.75 ? 1 : 2;
}

void Processor::updateMeter(double in0, double in1, double out0, double out1, int channelCount) {
    switch (meterMode()) {
    case 0:
        levelMeter.tick(channelCount == 1 ? in0 : (in0 + in1) * 0.5);
        break;
    case 1:
        reductionMeter.tick(channelCount == 1 ? channels[0].gain
                                              : (channels[0].gain + channels[1].gain) * 0.5);
        break;
    default:
        levelMeter.tick(channelCount == 1 ? out0 : (out0 + out1) * 0.5);
        break;
    }
}

double Processor::meterNeedle() const {
    switch (meterMode()) {
    case 1:
        return -std::log10(1.0 - record.slay + reductionMeter.value);
    default:
        // The plug-in reads levels from state() in these modes; the needle shows the level in bels.
        return std::log10(levelMeter.value);
    }
}

ProcessorState Processor::state() const {
    ProcessorState s;
    s.sampleRate = sampleRate;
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
    if (record.bypass) {
        return {left, right};
    }

    const double g = inputGainSmoother.tick();
    const double dry[2] = {left, right};
    const double in[2] = {flushSubnormal(left * g), flushSubnormal(right * g)};
    double wet[2] = {in[0], in[1]};

    if (moduleFade > 0) {
        double stage[2] = {in[0], in[1]};
        if (loFiFade > 0) {
            double lofi[2] = {0.0, 0.0};
            for (int ch = 0; ch < channelCount; ++ch) {
                lofi[ch] = runLoFi(channels[ch], in[ch]);
            }
            loFiFade = loFiOn
                           ? (loFiFade < kLoFiFadeLength - 1 ? loFiFade : kLoFiFadeLength - 1) + 1
                           : (loFiFade > 1 ? loFiFade : 1) - 1;
            const double K = loFiFade / 2000.0;
            for (int ch = 0; ch < channelCount; ++ch) {
                stage[ch] = flushSubnormal((1.0 - K) * in[ch] + K * lofi[ch]);
            }
        }

        const double bias = slayBiasValue;
        for (int ch = 0; ch < channelCount; ++ch) {
            ChannelState& c = channels[ch];
            const double y = c.detectorShelf.tick(stage[ch]);
            const double d = std::fabs(flushSubnormal(y + bias));
            const double e = c.detector.advance(d);
            if (e != 0.0 && std::fabs(e) < kSmallestNormal) {
                c.detector.value = 0.0;
                c.gain = 1.0;
            } else {
                c.detector.value = e;
                const double r = kThreshold / e;
                // Written so that a NaN envelope gives the floor.
                c.gain = e <= kThreshold ? 1.0 : (r > kThreshold ? r : kThreshold);
            }
        }

        const double drive = driveSmoother.tick();
        double shaped[2] = {0.0, 0.0};
        for (int ch = 0; ch < channelCount; ++ch) {
            ChannelState& c = channels[ch];
            const double v = flushSubnormal((stage[ch] * c.gain) * drive);
            const double y = c.bodyShelf.tick(v);
            shaped[ch] = flushSubnormal(saturate(y));
        }

        if (moduleOn && moduleFade >= kModuleFadeLength) {
            wet[0] = shaped[0];
            wet[1] = shaped[1];
        } else {
            moduleFade = moduleOn ? moduleFade + 1 : (moduleFade > 1 ? moduleFade : 1) - 1;
            const double M = moduleFade / 3000.0;
            for (int ch = 0; ch < channelCount; ++ch) {
                wet[ch] = flushSubnormal((1.0 - M) * stage[ch] + M * shaped[ch]);
            }
        }
    }

    const double m = mixSmoother.tick();
    for (int ch = 0; ch < channelCount; ++ch) {
        out[ch] = flushSubnormal((1.0 - m) * dry[ch] + m * wet[ch]);
    }
    updateMeter(in[0], in[1], out[0], out[1], channelCount);
    return {out[0], out[1]};
}

namespace {

// flushSubnormal for values that cannot be negative or -0: smoother and meter values are sums of
// products of non-negative terms.
inline double flushNonNegative(double x) {
    return x < Processor::kSmallestNormal ? 0.0 : x;
}

// A OnePole advanced over a block: the coefficient products are formed once, as the scalar tick
// forms them every time.
struct SmootherRun {
    Processor::OnePole& smoother;
    const double complement = 1.0 - smoother.coeff;
    const double product = smoother.coeff * smoother.target;
    double current = smoother.current;

    double tick() {
        current = flushNonNegative(complement * current + product);
        return current;
    }
    ~SmootherRun() { smoother.current = current; }
};

struct MeterRun {
    Processor::MeterEnvelope& meter;
    const double attackComplement = 1.0 - meter.attackCoeff;
    const double releaseComplement = 1.0 - meter.releaseCoeff;
    double value = meter.value;

    void tick(double x) {
        x = std::fabs(x);
        const bool rising = value < x;
        value = flushNonNegative((rising ? attackComplement : releaseComplement) * value +
                                 x * (rising ? meter.attackCoeff : meter.releaseCoeff));
    }
    ~MeterRun() { meter.value = value; }
};

// One frame in lanes. Mono runs channel 0 in both lanes and keeps the left one.
template <int kChannels, typename Sample>
Lanes loadFrame(const Sample* left, const Sample* right, std::size_t i) {
    if constexpr (kChannels == 1) {
        return Lanes::both(left[i]);
    } else {
        return Lanes::of(left[i], right[i]);
    }
}

template <int kChannels, typename Sample>
void storeFrame(Lanes out, Sample* left, Sample* right, std::size_t i) {
    left[i] = static_cast<Sample>(out.left());
    if constexpr (kChannels == 2) {
        right[i] = static_cast<Sample>(out.right());
    }
}

// What the meter sees of a pair of channel values: channel 0 alone in mono, the mid in stereo.
template <int kChannels> double meterInput(Lanes x) {
    if constexpr (kChannels == 1) {
        return x.left();
    } else {
        return (x.left() + x.right()) * 0.5;
    }
}

// Calls run with the meter mode as a compile-time constant.
template <typename Run> void withMeterMode(std::uint32_t mode, Run run) {
    switch (mode) {
    case 0:
        return run(std::integral_constant<std::uint32_t, 0>{});
    case 1:
        return run(std::integral_constant<std::uint32_t, 1>{});
    default:
        return run(std::integral_constant<std::uint32_t, 2>{});
    }
}

} // namespace

// The module fully on with the lo-fi fade at rest (idle, or fully on): nothing switches for the
// rest of the block, so both channels run in lanes with the state kept in registers. Each chunk
// of frames goes through a few short passes (input gain, lo-fi, detector, drive side); every
// piece of state still sees its frames in order, but the long dependency chains of the stages no
// longer queue behind each other within one frame.
template <int kChannels, bool kLoFi, std::uint32_t kMeterMode, typename Sample>
void Processor::runActive(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                          Sample* outRight, std::size_t count) {
    constexpr std::size_t kChunk = 64;
    ChannelLanes lanes;
    ChannelState scratch;
    ChannelState& right = kChannels == 2 ? channels[1] : scratch;
    lanes.load(channels[0], kChannels == 2 ? channels[1] : channels[0]);
    SmootherRun input{inputGainSmoother};
    SmootherRun drive{driveSmoother};
    SmootherRun mix{mixSmoother};
    MeterRun meter{kMeterMode == 1 ? reductionMeter : levelMeter};
    const Lanes bias = Lanes::both(slayBiasValue);
    const double K = loFiFade / 2000.0;
    const Lanes loFiKeep = Lanes::both(1.0 - K);
    const Lanes loFiBlend = Lanes::both(K);
    Lanes stage[kChunk]; // the input after the input gain, and the lo-fi crossfade if running
    Lanes gain[kChunk];
    Lanes in[kMeterMode == 0 && kLoFi ? kChunk : 1]; // the metered input, when it is not stage

    for (std::size_t begin = 0; begin < count; begin += kChunk) {
        const std::size_t n = count - begin < kChunk ? count - begin : kChunk;
        const Sample* chunkLeft = inLeft + begin;
        const Sample* chunkRight = inRight + begin;
        for (std::size_t i = 0; i < n; ++i) {
            const Lanes dry = loadFrame<kChannels>(chunkLeft, chunkRight, i);
            stage[i] = (dry * Lanes::both(input.tick())).flushed();
        }
        if constexpr (kLoFi) {
            for (std::size_t i = 0; i < n; ++i) {
                const Lanes x = stage[i];
                if constexpr (kMeterMode == 0) {
                    in[i] = x;
                }
                const Lanes lofi = lanes.runLoFi(x);
                stage[i] = (loFiKeep * x + loFiBlend * lofi).flushed();
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Lanes shelf = lanes.detectorShelf.tick(stage[i]);
            // No flush needed: shelf is flushed, and a nonzero bias is at least about 3e-19, so
            // the sum is either shelf itself or zero or far from the subnormal range.
            gain[i] = lanes.detector.tick((shelf + bias).abs());
        }
        lanes.gain = gain[n - 1];
        for (std::size_t i = 0; i < n; ++i) {
            const Lanes dry = loadFrame<kChannels>(chunkLeft, chunkRight, i);
            const Lanes driven = ((stage[i] * gain[i]) * Lanes::both(drive.tick())).flushed();
            const Lanes y = lanes.bodyShelf.tick(driven);
            // No flush needed: y is flushed and the divisor is 1 while (0.25 y) y is below half
            // an ulp of 1, so the quotient is y itself, a normal number, or zero once the divisor
            // overflows.
            const Lanes shaped = y / ((Lanes::both(0.25) * y) * y + Lanes::both(1.0));
            const double m = mix.tick();
            const Lanes out = (Lanes::both(1.0 - m) * dry + Lanes::both(m) * shaped).flushed();
            if constexpr (kMeterMode == 0) {
                meter.tick(meterInput<kChannels>(kLoFi ? in[i] : stage[i]));
            } else if constexpr (kMeterMode == 1) {
                meter.tick(meterInput<kChannels>(gain[i]));
            } else {
                meter.tick(meterInput<kChannels>(out));
            }
            storeFrame<kChannels>(out, outLeft + begin, outRight + begin, i);
        }
    }
    lanes.store(channels[0], right);
}

// The module fully off: only the input gain, the mix and the meter run.
template <int kChannels, std::uint32_t kMeterMode, typename Sample>
void Processor::runIdle(const Sample* inLeft, const Sample* inRight, Sample* outLeft,
                        Sample* outRight, std::size_t count) {
    SmootherRun input{inputGainSmoother};
    SmootherRun mix{mixSmoother};
    MeterRun meter{kMeterMode == 1 ? reductionMeter : levelMeter};
    const double heldGain = meterInput<kChannels>(Lanes::of(channels[0].gain, channels[1].gain));

    for (std::size_t i = 0; i < count; ++i) {
        const Lanes dry = loadFrame<kChannels>(inLeft, inRight, i);
        const Lanes in = (dry * Lanes::both(input.tick())).flushed();
        const double m = mix.tick();
        const Lanes out = (Lanes::both(1.0 - m) * dry + Lanes::both(m) * in).flushed();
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
        if (moduleFade <= 0) {
            return withMeterMode(mode, [&](auto kMode) {
                runIdle<kChannels, decltype(kMode)::value>(inL, inR, outL, outR, rest);
            });
        }
        if (moduleOn && moduleFade >= kModuleFadeLength) {
            if (loFiFade == 0) {
                return withMeterMode(mode, [&](auto kMode) {
                    runActive<kChannels, false, decltype(kMode)::value>(inL, inR, outL, outR, rest);
                });
            }
            if (loFiOn && loFiFade == kLoFiFadeLength) {
                return withMeterMode(mode, [&](auto kMode) {
                    runActive<kChannels, true, decltype(kMode)::value>(inL, inR, outL, outR, rest);
                });
            }
        }
        if constexpr (kChannels == 2) {
            const Frame f = processFrame(*inL, *inR, 2);
            *outL = static_cast<Sample>(f.left);
            *outR = static_cast<Sample>(f.right);
        } else {
            *outL = static_cast<Sample>(processFrame(*inL, 0.0, 1).left);
        }
    }
}

void Processor::processMono(const double* in, double* out, std::size_t count) {
    if (in != nullptr && out != nullptr && count != 0) {
        processBlock<1>(in, in, out, out, count);
    }
}

void Processor::processMono(const float* in, float* out, std::size_t count) {
    if (in != nullptr && out != nullptr && count != 0) {
        processBlock<1>(in, in, out, out, count);
    }
}

void Processor::processStereo(const double* inLeft, const double* inRight, double* outLeft,
                              double* outRight, std::size_t count) {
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
