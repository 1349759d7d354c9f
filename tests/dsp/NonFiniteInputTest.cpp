// A non-finite input sample is taken as 0 for its frame and channel: the output from there on is
// finite and bit-identical to the output for the same input with that sample replaced by 0, in
// every path a block can take (settled lane kernels, fades, module off) and across blocks.
#include "Processor.h"
#include "ProcessorScenario.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using trv::Parameter;
using trv::Processor;

constexpr std::size_t kBlock = 512;
constexpr std::size_t kFrames = 4 * kBlock;

struct Path {
    const char* name;
    Processor (*make)();
};

const Path kPaths[] = {
    {"settled",
     [] {
         return trv::makeScenarioProcessor(trv::ProcessorScenario::defaults);
     }},
    {"lo-fi settled",
     [] {
         return trv::makeScenarioProcessor(trv::ProcessorScenario::loFiOn);
     }},
    {"module off",
     [] {
         return trv::makeScenarioProcessor(trv::ProcessorScenario::moduleOff);
     }},
    // The lo-fi fade takes 2000 frames, so every bad sample below falls inside it.
    {"lo-fi fading in",
     [] {
         Processor p = trv::makeScenarioProcessor(trv::ProcessorScenario::defaults);
         p.setParameter(Parameter::loFi, 1.0);
         return p;
     }},
};

// Runs of bad frames: at a block start, in the middle of a block, across a block boundary.
struct Position {
    const char* name;
    std::size_t first;
    std::size_t count;
};
const Position kPositions[] = {{"block start", kBlock, 1},
                               {"mid block", kBlock + 188, 1},
                               {"across blocks", 2 * kBlock - 1, 2}};

const double kBadValues[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};

enum Channels { left = 1, right = 2, both = 3 };

template <typename Sample> std::vector<Sample> noise(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-0.8, 0.8);
    std::vector<Sample> v(kFrames);
    for (Sample& x : v) {
        x = static_cast<Sample>(d(rng));
    }
    return v;
}

// Processes the whole signal block by block with the SSE2 or the AVX lane kernels; mono when
// `right` is empty.
template <typename Sample>
std::vector<Sample> render(Processor p, bool wide, const std::vector<Sample>& inL,
                           const std::vector<Sample>& inR) {
    trv::ProcessorTestAccess::useWideLanes(p, wide);
    const bool stereo = !inR.empty();
    std::vector<Sample> out(stereo ? 2 * kFrames : kFrames);
    for (std::size_t at = 0; at < kFrames; at += kBlock) {
        if (stereo) {
            p.processStereo(inL.data() + at, inR.data() + at, out.data() + at,
                            out.data() + kFrames + at, kBlock);
        } else {
            p.processMono(inL.data() + at, out.data() + at, kBlock);
        }
    }
    return out;
}

template <typename Sample> void checkEveryCase(bool stereo) {
    const std::vector<Sample> cleanL = noise<Sample>(1);
    const std::vector<Sample> cleanR = stereo ? noise<Sample>(2) : std::vector<Sample>{};
    const Channels choices[] = {left, right, both};
    for (const Path& path : kPaths) {
        for (const Position& position : kPositions) {
            for (const double bad : kBadValues) {
                for (const Channels channels : choices) {
                    if (!stereo && channels != left) {
                        continue;
                    }
                    SCOPED_TRACE(std::string(path.name) + ", " + position.name + ", " +
                                 std::to_string(bad) + ", channels " + std::to_string(channels));
                    std::vector<Sample> badL = cleanL, badR = cleanR;
                    std::vector<Sample> zeroL = cleanL, zeroR = cleanR;
                    for (std::size_t i = position.first; i < position.first + position.count; ++i) {
                        if (channels & left) {
                            badL[i] = static_cast<Sample>(bad);
                            zeroL[i] = 0;
                        }
                        if (channels & right) {
                            badR[i] = static_cast<Sample>(bad);
                            zeroR[i] = 0;
                        }
                    }
                    for (const bool wide : {false, true}) {
                        if (wide && !__builtin_cpu_supports("avx")) {
                            continue;
                        }
                        const auto got = render(path.make(), wide, badL, badR);
                        const auto want = render(path.make(), wide, zeroL, zeroR);
                        std::size_t nonFinite = 0;
                        for (const Sample x : got) {
                            nonFinite += std::isfinite(x) ? 0 : 1;
                        }
                        EXPECT_EQ(nonFinite, 0u) << "wide " << wide;
                        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(Sample)),
                                  0)
                            << "wide " << wide;
                    }
                }
            }
        }
    }
}

TEST(NonFiniteInput, IsTakenAsZeroInStereo64) {
    checkEveryCase<double>(true);
}
TEST(NonFiniteInput, IsTakenAsZeroInStereo32) {
    checkEveryCase<float>(true);
}
TEST(NonFiniteInput, IsTakenAsZeroInMono64) {
    checkEveryCase<double>(false);
}
TEST(NonFiniteInput, IsTakenAsZeroInMono32) {
    checkEveryCase<float>(false);
}

// The scalar frame chain, which fades run through, takes the same rule.
TEST(NonFiniteInput, FrameChainTakesItAsZero) {
    Processor bad = trv::makeScenarioProcessor(trv::ProcessorScenario::defaults);
    Processor zero = bad;
    const Processor::Frame a = bad.processFrame(std::nan(""), -INFINITY, 2);
    const Processor::Frame b = zero.processFrame(0.0, 0.0, 2);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    const Processor::Frame c = bad.processFrame(0.25, 0.5, 2);
    const Processor::Frame d = zero.processFrame(0.25, 0.5, 2);
    EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
    EXPECT_TRUE(std::isfinite(c.left) && std::isfinite(c.right));
}

} // namespace
