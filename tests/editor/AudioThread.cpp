/*
 * Loops on its own thread, handing the block callback whatever changes were queued since the last
 * pass. Counters under the mutex tie a change to its block: deliver waits until the applied count
 * reaches its own number.
 */
#include "AudioThread.h"

namespace trv::vst3::test {

// The thread starts during construction, so thread_ must stay the last member declared.
AudioThread::AudioThread(std::function<void(const Changes&)> block)
    : block_(std::move(block)), thread_([this] { run(); }) {}

AudioThread::~AudioThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void AudioThread::queue(Steinberg::Vst::ParamID id, double value) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.emplace_back(id, value);
    ++sent_;
}

void AudioThread::deliver(Steinberg::Vst::ParamID id, double value) {
    std::unique_lock<std::mutex> lock(mutex_);
    queued_.emplace_back(id, value);
    const long mine = ++sent_;
    ran_.wait(lock, [&] { return applied_ >= mine; });
}

void AudioThread::run() {
    for (;;) {
        Changes taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Changes still queued at this point are dropped.
            if (stop_)
                return;
            taken.swap(queued_);
        }
        // Called with the mutex released, so callers can queue during a block.
        block_(taken);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            applied_ += static_cast<long>(taken.size());
        }
        ran_.notify_all();
        std::this_thread::yield();
    }
}

} // namespace trv::vst3::test
