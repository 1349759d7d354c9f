#include "DemoSignal.h"

#include <cmath>
#include <cstdint>

namespace trv::render {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A small linear congruential generator: reproducible noise without library state.
class Noise {
public:
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
};

// A kick-like thump with a noise click, `t` seconds after its onset.
double hit(double t, double noise) {
    if (t < 0.0)
        return 0.0;
    const double pitch = 55.0 + 90.0 * std::exp(-t * 40.0);
    const double body = std::sin(kTwoPi * pitch * t) * std::exp(-t * 9.0);
    const double click = noise * std::exp(-t * 120.0);
    return 0.8 * body + 0.35 * click;
}

// A bright sustained tone: a few harmonics with slow vibrato.
double tone(double t, double frequency) {
    const double phase = kTwoPi * frequency * t + 0.15 * std::sin(kTwoPi * 5.0 * t);
    return 0.6 * std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.12 * std::sin(3.0 * phase);
}

// Linear fade-in and fade-out of `fade` seconds over a passage of `length` seconds.
double envelope(double t, double length, double fade) {
    if (t < 0.0 || t > length)
        return 0.0;
    return std::fmin(1.0, std::fmin(t / fade, (length - t) / fade));
}

} // namespace

std::vector<std::vector<double>> demoSignal(double sampleRate) {
    constexpr double kLength = 7.0;
    const auto frames = static_cast<std::size_t>(kLength * sampleRate);
    std::vector<std::vector<double>> out(2, std::vector<double>(frames, 0.0));
    Noise noise;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double n = noise.next();
        double left = 0.0;
        double right = 0.0;

        // 0 to 2 s: transients, a hit every quarter second, accents on the beat.
        if (t < 2.0) {
            const double beat = std::fmod(t, 0.25);
            const double accent = std::fmod(t, 1.0) < 0.25 ? 1.0 : 0.6;
            const double x = accent * hit(beat, n);
            left += x;
            right += 0.9 * x;
        }
        // 2 to 4 s: a sustained tone at a moderate level.
        const double sustain = 0.35 * envelope(t - 2.0, 2.0, 0.05);
        left += sustain * tone(t, 220.0);
        right += sustain * tone(t, 220.5);

        // 4 to 5.5 s: a quiet passage, about -40 dB, with soft plucks.
        const double quiet = 0.01 * envelope(t - 4.0, 1.5, 0.05);
        const double pluck = std::exp(-std::fmod(t, 0.375) * 6.0);
        left += quiet * pluck * tone(t, 330.0);
        right += quiet * pluck * tone(t, 440.0);

        // 5.5 to 7 s: loud and dense, a chord with hits on top, close to full scale.
        const double loud = envelope(t - 5.5, 1.5, 0.02);
        if (loud > 0.0) {
            const double chord = tone(t, 110.0) + 0.7 * tone(t, 164.8) + 0.5 * tone(t, 220.0);
            const double x = 0.45 * chord + 0.6 * hit(std::fmod(t - 5.5, 0.5), n);
            left += loud * x;
            right += loud * 0.95 * x;
        }
        out[0][i] = left;
        out[1][i] = right;
    }
    return out;
}

} // namespace trv::render
