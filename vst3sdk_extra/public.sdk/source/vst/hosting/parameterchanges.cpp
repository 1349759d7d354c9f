// Host-side parameter changes: one queue of (offset, value) points per parameter for a block.
// Queues are kept after clearQueue so that a host refilling them block after block reuses them.
#include "public.sdk/source/vst/hosting/parameterchanges.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <algorithm>

namespace Steinberg {
namespace Vst {

// Holds a block's parameter changes in two shapes: ParameterChanges keeps a pool of per-parameter
// queues whose points are sorted by sample offset, and ParameterChangeTransfer keeps a flat ring
// of single changes. transferChangesFrom flattens queues into the ring, and transferChangesTo
// drains the ring into queues. In the pool, the first usedQueueCount queues belong to the current
// block and the rest wait for reuse. In the ring, equal read and write indices mean empty.
ParameterValueQueue::ParameterValueQueue(ParamID paramID) : paramID(paramID) {
    // Clearing a vector keeps its capacity, so a reused queue takes at least 16 points without
    // allocating.
    values.reserve(16);
    FUNKNOWN_CTOR
}

ParameterValueQueue::~ParameterValueQueue(){FUNKNOWN_DTOR}

IMPLEMENT_FUNKNOWN_METHODS(ParameterValueQueue, IParamValueQueue, IParamValueQueue::iid)

    int32 PLUGIN_API ParameterValueQueue::getPointCount() {
    return static_cast<int32>(values.size());
}

tresult PLUGIN_API ParameterValueQueue::getPoint(int32 index, int32& sampleOffset,
                                                 ParamValue& value) {
    if (index < 0 || index >= static_cast<int32>(values.size()))
        return kResultFalse;
    const ParameterQueueValue& point = values[static_cast<size_t>(index)];
    sampleOffset = point.sampleOffset;
    value = point.value;
    return kResultTrue;
}

tresult PLUGIN_API ParameterValueQueue::addPoint(int32 sampleOffset, ParamValue value,
                                                 int32& index) {
    // Points stay ordered by offset; a point at an offset already present replaces that one.
    auto at = std::lower_bound(
        values.begin(), values.end(), sampleOffset,
        [](const ParameterQueueValue& point, int32 offset) { return point.sampleOffset < offset; });
    // With offsets 0 and 64 stored, adding 32 inserts it at index 1 and moves 64 to index 2, so an
    // index returned earlier can go stale; adding 64 again only changes its value.
    if (at != values.end() && at->sampleOffset == sampleOffset) {
        at->value = value;
    } else {
        at = values.insert(at, ParameterQueueValue(value, sampleOffset));
    }
    index = static_cast<int32>(at - values.begin());
    return kResultTrue;
}

void ParameterValueQueue::clear() {
    values.clear();
}

ParameterChanges::ParameterChanges(int32 maxParameters) {
    FUNKNOWN_CTOR
    setMaxParameters(maxParameters);
}

ParameterChanges::~ParameterChanges() {
    setMaxParameters(0);
    FUNKNOWN_DTOR
}

IMPLEMENT_FUNKNOWN_METHODS(ParameterChanges, IParameterChanges, IParameterChanges::iid)

void ParameterChanges::setMaxParameters(int32 maxParameters) {
    if (maxParameters < 0)
        maxParameters = 0;
    const auto wanted = static_cast<size_t>(maxParameters);
    // The smart pointer takes over the reference each new queue starts with. The placeholder ID
    // lasts until addParameterData hands the queue out.
    while (queues.size() < wanted)
        queues.push_back(owned(new ParameterValueQueue(kNoParamId)));
    if (queues.size() > wanted)
        queues.resize(wanted);
    // Shrinking from 5 queues in use to 3 also lowers the count, so that getParameterData cannot
    // index past the end.
    usedQueueCount = std::min(usedQueueCount, maxParameters);
}

void ParameterChanges::clearQueue() {
    usedQueueCount = 0;
}

int32 PLUGIN_API ParameterChanges::getParameterCount() {
    return usedQueueCount;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= usedQueueCount)
        return nullptr;
    return queues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& pid, int32& index) {
    for (int32 i = 0; i < usedQueueCount; ++i) {
        if (queues[static_cast<size_t>(i)]->getParameterId() == pid) {
            index = i;
            return queues[static_cast<size_t>(i)];
        }
    }
    // The maximum is a preallocation, not a limit: one parameter more adds a queue, at the cost of
    // an allocation.
    if (usedQueueCount >= static_cast<int32>(queues.size()))
        queues.push_back(owned(new ParameterValueQueue(pid)));
    ParameterValueQueue* queue = queues[static_cast<size_t>(usedQueueCount)];
    // A reused queue still carries its former ID and points, because clearQueue resets only the
    // count.
    queue->setParamID(pid);
    queue->clear();
    index = usedQueueCount++;
    return queue;
}

ParameterChangeTransfer::ParameterChangeTransfer(int32 maxParameters)
    : size(0), changes(nullptr), readIndex(0), writeIndex(0) {
    setMaxParameters(maxParameters);
}

ParameterChangeTransfer::~ParameterChangeTransfer() {
    setMaxParameters(0);
}

void ParameterChangeTransfer::setMaxParameters(int32 maxParameters) {
    // Twice the parameter count, so that every parameter can change twice before a transfer.
    const int32 newSize = maxParameters > 0 ? maxParameters * 2 : 0;
    // An unchanged size keeps the ring and its waiting changes; a different size drops them.
    if (newSize == size)
        return;
    delete[] changes;
    changes = newSize > 0 ? new ParameterChange[static_cast<size_t>(newSize)] : nullptr;
    size = newSize;
    readIndex = 0;
    writeIndex = 0;
}

void ParameterChangeTransfer::addChange(ParamID pid, ParamValue value, int32 sampleOffset) {
    if (!changes)
        return;
    changes[writeIndex] = {pid, value, sampleOffset};
    // One slot stays unread so that full and empty differ: a ring of 8 slots holds 7 waiting
    // changes. The slot written above counts only once writeIndex moves past it.
    const int32 next = writeIndex + 1 >= size ? 0 : writeIndex + 1;
    if (next == readIndex)
        return; // full: the newest change is dropped rather than overwriting unread ones
    writeIndex = next;
}

bool ParameterChangeTransfer::getNextChange(ParamID& pid, ParamValue& value, int32& sampleOffset) {
    if (!changes || readIndex == writeIndex)
        return false;
    const ParameterChange& change = changes[readIndex];
    pid = change.id;
    value = change.value;
    sampleOffset = change.sampleOffset;
    readIndex = readIndex + 1 >= size ? 0 : readIndex + 1;
    return true;
}

// Points are merged into what dest already holds, and of two changes with the same ID and offset
// the later one wins. Both calls write index, whose value is not used.
void ParameterChangeTransfer::transferChangesTo(ParameterChanges& dest) {
    ParamID pid;
    ParamValue value;
    int32 sampleOffset;
    int32 index;
    while (getNextChange(pid, value, sampleOffset)) {
        if (IParamValueQueue* queue = dest.addParameterData(pid, index))
            queue->addPoint(sampleOffset, value, index);
    }
}

// The source keeps its points; once the ring is full, addChange drops the remaining ones.
void ParameterChangeTransfer::transferChangesFrom(ParameterChanges& source) {
    const int32 count = source.getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = source.getParameterData(i);
        if (!queue)
            continue;
        const ParamID pid = queue->getParameterId();
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 sampleOffset;
            ParamValue value;
            if (queue->getPoint(p, sampleOffset, value) == kResultTrue)
                addChange(pid, value, sampleOffset);
        }
    }
}

} // namespace Vst
} // namespace Steinberg
