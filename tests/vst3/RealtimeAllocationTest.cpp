// process() on the audio thread must not allocate. The global allocation functions of this test
// program count calls while armed; the bundle's own allocations resolve to them too, because the
// program exports its definitions. Without sanitizers malloc and friends are counted as well.
#include "HostHarness.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocations{0};

void countIfArmed() {
    if (armed.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

// Counts the allocations made while it is alive.
class AllocationWatch {
public:
    AllocationWatch() {
        allocations = 0;
        armed = true;
    }
    ~AllocationWatch() { armed = false; }
    long count() const { return allocations.load(); }
};

// Out of line, so that the compiler does not pair an inlined operator new with this free.
__attribute__((noinline)) void releaseBlock(void* p) {
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    countIfArmed();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    countIfArmed();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    countIfArmed();
    releaseBlock(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    countIfArmed();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    countIfArmed();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    countIfArmed();
    return __libc_realloc(p, size);
}
void free(void* p) {
    if (p)
        countIfArmed();
    __libc_free(p);
}
}
#endif

namespace trv::vst3::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(RealtimeAllocation, TheWatchSeesAllocationsFromTheProgram) {
    AllocationWatch watch;
    auto* p = new int(3);
    delete p;
    // Two through operator new and delete, and without sanitizers also the malloc and free below.
    EXPECT_GE(watch.count(), 2);
}

TEST(RealtimeAllocation, ProcessAllocatesNothing) {
    constexpr int32 kBlock = 512;
    for (int channels : {1, 2}) {
        for (int32 sampleSize : {kSample32, kSample64}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, sample size " << sampleSize);
            auto plugin = startBundle(channels, sampleSize, kBlock);
            ASSERT_TRUE(plugin);
            auto& data = plugin->processData;
            for (int32 c = 0; c < channels; ++c) {
                for (int32 i = 0; i < kBlock; ++i) {
                    const double x = 0.8 * std::sin(0.01 * i + c);
                    if (sampleSize == kSample64)
                        data.inputs[0].channelBuffers64[c][i] = x;
                    else
                        data.inputs[0].channelBuffers32[c][i] = float(x);
                }
            }
            data.numSamples = kBlock;
            data.inputParameterChanges = &plugin->inputChanges;
            // Queues are filled before the watch: only the plug-in's side is under test.
            ParamID ids[] = {0, 1, 2, 3, 4, 5, 6, 7, kBypassId, kPresetId};
            std::vector<char> state;
            std::string error;
            ASSERT_TRUE(plugin->saveState(state, error)) << error;
            long counted = 0;
            for (int block = 0; block < 40; ++block) {
                plugin->inputChanges.clearQueue();
                for (ParamID id : ids) {
                    int32 index = 0;
                    IParamValueQueue* queue = plugin->inputChanges.addParameterData(id, index);
                    queue->addPoint(0, (block % 7) / 6.0, index);
                    queue->addPoint(kBlock / 2, ((block + 3) % 7) / 6.0, index);
                }
                data.numSamples = block % 10 == 9 ? 0 : kBlock;
                // A restored state is taken by the next block, which must not allocate either.
                if (block % 4 == 1) {
                    std::string error;
                    ASSERT_TRUE(plugin->restoreState(state, error)) << error;
                }
                AllocationWatch watch;
                plugin->audioProcessor()->process(data);
                counted += watch.count();
            }
            EXPECT_EQ(counted, 0);
        }
    }
}

} // namespace
} // namespace trv::vst3::test
