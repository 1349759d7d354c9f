#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace trv::vst3::test {

// A test host's audio thread: runs blocks without pause, each with the parameter changes
// queued since the one before.
class AudioThread {
public:
    using Changes = std::vector<std::pair<Steinberg::Vst::ParamID, double>>;
    // `block` runs one block with `changes`; it is called on the thread only.
    explicit AudioThread(std::function<void(const Changes& changes)> block);
    ~AudioThread(); // after the block in progress
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // For the next block.
    void queue(Steinberg::Vst::ParamID id, double value);
    // For the next block, and waits until that block has run.
    void deliver(Steinberg::Vst::ParamID id, double value);

private:
    void run();

    std::function<void(const Changes&)> block_;
    std::mutex mutex_;
    std::condition_variable ran_;
    Changes queued_;
    long sent_ = 0;
    long applied_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace trv::vst3::test
