#include "Processor.h"

#include "LaneKernels.h"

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

double Processor::gainNormalized(double decibels) {
    if (!std::isfinite(decibels) || decibels <= 0.0) {
        return 0.0;
    }
    return decibels >= 36.0 ? 1.0 : std::pow(decibels / 36.0, 1.0 / 1.2);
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
    __builtin_cpu_init();
    wideLanes = __builtin_cpu_supports("avx");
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

    // One bad sample from upstream must not stay in the filter and envelope states.
    left = std::isfinite(left) ? left : 0.0;
    right = std::isfinite(right) ? right : 0.0;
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
        const bool settled = moduleOn && moduleFade >= kModuleFadeLength &&
                             (loFiFade == 0 || (loFiOn && loFiFade == kLoFiFadeLength));
        if (idle || settled) {
            ChannelState scratch = channels[0];
            laneKernels::KernelState state{
                channels[0],       kChannels == 2 ? channels[1] : scratch,
                inputGainSmoother, driveSmoother,
                mixSmoother,       mode == 1 ? reductionMeter : levelMeter,
                slayBiasValue,     loFiFade / 2000.0};
            using namespace laneKernels;
            withMeterMode(mode, [&](auto kMode) {
                constexpr std::uint32_t m = decltype(kMode)::value;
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
            return;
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
