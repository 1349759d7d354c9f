#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trv::render {

// Audio taken in order, a block at a time, as interleaved frames.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual double sampleRate() const = 0;
    virtual int channels() const = 0;
    // The length the source announces, in frames; 0 when unknown.
    virtual std::int64_t frames() const = 0;

    // Up to `count` frames into `interleaved` (room for `count * channels()` samples). Fewer only
    // at the end or when reading failed.
    virtual std::size_t read(double* interleaved, std::size_t count) = 0;
    // Empty when everything announced was read; otherwise why reading ended early.
    virtual std::string shortfall() const { return {}; }
};

// Planar audio held in memory.
class PlanarSource final : public AudioSource {
public:
    PlanarSource(double rate, const std::vector<std::vector<double>>& channels)
        : rate(rate), planar(channels) {}

    double sampleRate() const override { return rate; }
    int channels() const override { return static_cast<int>(planar.size()); }
    std::int64_t frames() const override {
        return planar.empty() ? 0 : static_cast<std::int64_t>(planar[0].size());
    }
    std::size_t read(double* interleaved, std::size_t count) override {
        const std::size_t total = static_cast<std::size_t>(frames());
        const std::size_t got = std::min(count, total - position);
        for (std::size_t i = 0; i < got; ++i) {
            for (std::size_t c = 0; c < planar.size(); ++c)
                interleaved[i * planar.size() + c] = planar[c][position + i];
        }
        position += got;
        return got;
    }

private:
    double rate;
    const std::vector<std::vector<double>>& planar;
    std::size_t position = 0;
};

} // namespace trv::render
