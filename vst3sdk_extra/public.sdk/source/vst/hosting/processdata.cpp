// Host-side process data: bus buffer containers sized from the component's audio buses, with the
// channel buffers themselves either owned here (bufferSamples > 0) or set by the host.
#include "public.sdk/source/vst/hosting/processdata.h"

#include <algorithm>

namespace Steinberg {
namespace Vst {

// Builds and frees the bus arrays that a host passes to a component for processing. prepare
// compares the present layout with the component's buses and rebuilds both sides when they differ.
// The sample size and channelBufferOwner decide how buffers are allocated and also how they are
// freed, so neither may change while buffers exist.
HostProcessData::~HostProcessData() noexcept {
    unprepare();
}

bool HostProcessData::prepare(IComponent& component, int32 bufferSamples,
                              int32 _symbolicSampleSize) {
    if (_symbolicSampleSize != kSample32 && _symbolicSampleSize != kSample64)
        return false;
    if (bufferSamples < 0)
        return false;
    if (checkIfReallocationNeeded(component, bufferSamples, _symbolicSampleSize)) {
        // Freeing comes first because destroyBuffers still needs the old sample size and ownership
        // flag; createBuffers then reads the new ones.
        unprepare();
        symbolicSampleSize = _symbolicSampleSize;
        channelBufferOwner = bufferSamples > 0;
        numInputs = createBuffers(component, inputs, kInput, bufferSamples);
        numOutputs = createBuffers(component, outputs, kOutput, bufferSamples);
    }
    // The owned buffers' length; the host lowers numSamples for shorter blocks.
    numSamples = bufferSamples;
    return true;
}

void HostProcessData::unprepare() {
    destroyBuffers(inputs, numInputs);
    destroyBuffers(outputs, numOutputs);
    channelBufferOwner = false;
}

int32 HostProcessData::createBuffers(IComponent& component, AudioBusBuffers*& buffers,
                                     BusDirection dir, int32 bufferSamples) {
    const int32 busCount = component.getBusCount(kAudio, dir);
    if (busCount <= 0) {
        buffers = nullptr;
        return 0;
    }
    buffers = new AudioBusBuffers[static_cast<size_t>(busCount)];
    for (int32 i = 0; i < busCount; ++i) {
        AudioBusBuffers& bus = buffers[i];
        BusInfo info{};
        // A bus whose info cannot be read gets zero channels, and a negative count is raised to
        // zero, so the array sizes below are valid.
        bus.numChannels = component.getBusInfo(kAudio, dir, i, info) == kResultTrue
                              ? std::max<int32>(info.channelCount, 0)
                              : 0;
        bus.silenceFlags = 0;
        const auto channels = static_cast<size_t>(bus.numChannels);
        const auto samples = static_cast<size_t>(bufferSamples);
        if (symbolicSampleSize == kSample64) {
            // The pointer array is made even without owned samples; its entries then stay null
            // until the host sets them. The trailing () also zeroes owned samples, so they begin
            // silent.
            bus.channelBuffers64 = new Sample64*[channels]();
            for (size_t c = 0; channelBufferOwner && c < channels; ++c)
                bus.channelBuffers64[c] = new Sample64[samples]();
        } else {
            bus.channelBuffers32 = new Sample32*[channels]();
            for (size_t c = 0; channelBufferOwner && c < channels; ++c)
                bus.channelBuffers32[c] = new Sample32[samples]();
        }
    }
    return busCount;
}

void HostProcessData::destroyBuffers(AudioBusBuffers*& buffers, int32& busCount) {
    if (buffers) {
        for (int32 i = 0; i < busCount; ++i) {
            AudioBusBuffers& bus = buffers[i];
            if (symbolicSampleSize == kSample64) {
                // When the host supplied the channel pointers, only the pointer array is freed.
                // With owned samples the allocated pointers must still be in place, since whatever
                // is stored here gets deleted.
                for (int32 c = 0; channelBufferOwner && bus.channelBuffers64 && c < bus.numChannels;
                     ++c)
                    delete[] bus.channelBuffers64[c];
                delete[] bus.channelBuffers64;
            } else {
                for (int32 c = 0; channelBufferOwner && bus.channelBuffers32 && c < bus.numChannels;
                     ++c)
                    delete[] bus.channelBuffers32[c];
                delete[] bus.channelBuffers32;
            }
        }
        delete[] buffers;
    }
    // Null and zero let a second unprepare, such as the destructor's, find nothing to free.
    buffers = nullptr;
    busCount = 0;
}

bool HostProcessData::checkIfReallocationNeeded(IComponent& component, int32 bufferSamples,
                                                int32 _symbolicSampleSize) const {
    if (channelBufferOwner != (bufferSamples > 0))
        return true;
    // Compared with numSamples as it stands: buffers made for 512, with numSamples since lowered
    // to 100, are rebuilt when 512 is asked for again.
    if (channelBufferOwner && bufferSamples != numSamples)
        return true;
    if (symbolicSampleSize != _symbolicSampleSize)
        return true;
    const struct {
        BusDirection dir;
        AudioBusBuffers* buffers;
        int32 count;
    } sides[] = {{kInput, inputs, numInputs}, {kOutput, outputs, numOutputs}};
    for (const auto& side : sides) {
        // The counts must agree before the loop below, which uses one index for both the
        // component's buses and the stored buffers.
        if (component.getBusCount(kAudio, side.dir) != side.count)
            return true;
        for (int32 i = 0; i < side.count; ++i) {
            BusInfo info{};
            if (component.getBusInfo(kAudio, side.dir, i, info) != kResultTrue ||
                info.channelCount != side.buffers[i].numChannels)
                return true;
        }
    }
    return false;
}

} // namespace Vst
} // namespace Steinberg
