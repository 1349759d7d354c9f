// The plug-in class factory: a list of registered classes, each with a create function, and the
// process-wide pointer through which GetPluginFactory hands out one shared factory.
#include "public.sdk/source/main/pluginfactory.h"

#include "pluginterfaces/base/funknownimpl.h"

#include <cstring>

namespace Steinberg {

// Keeps a growing array of class entries, each pairing a class description with the function that
// builds its objects. An entry has an 8-bit and a wide description; the 8-bit one is blank when
// the class was registered with wide text. Lookup by class ID reads the wide form, which is filled
// in both cases. classCount is the number of filled entries and maxClassCount the array's length.
// The global pointer holds no reference of its own.
CPluginFactory* gPluginFactory = nullptr;

DEF_CLASS_IID(IPluginFactoryInternal)

CPluginFactory::CPluginFactory(const PFactoryInfo& info)
    : factoryInfo(info), classes(nullptr), classCount(0), maxClassCount(0){FUNKNOWN_CTOR}

      // Runs when the last reference is released. Only the factory that the global pointer names
      // clears it, so destroying another instance leaves the shared one reachable.
      CPluginFactory::~CPluginFactory() {
    // The factory is process-wide: once it is gone, the next GetPluginFactory builds a new one.
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
    delete[] classes;
    FUNKNOWN_DTOR
}

IMPLEMENT_REFCOUNT(CPluginFactory)

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID _iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    // On a match the macro adds a reference and returns from the function, so the lines below the
    // list are reached only for an unknown ID.
    QUERY_INTERFACE(_iid, obj, FUnknown::iid, IPluginFactory)
    QUERY_INTERFACE(_iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(_iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(_iid, obj, IPluginFactory3::iid, IPluginFactory3)
    QUERY_INTERFACE(_iid, obj, IPluginFactoryInternal::iid, IPluginFactoryInternal)
    *obj = nullptr;
    return kNoInterface;
}

// Capacity goes 0, 8, 16, 32. The old array is freed only after the copy, so a failed allocation
// leaves the entries and both counts as they were.
bool CPluginFactory::growClasses() {
    const int32 newMax = maxClassCount == 0 ? 8 : maxClassCount * 2;
    auto* grown = new (std::nothrow) PClassEntry[newMax];
    if (!grown)
        return false;
    for (int32 i = 0; i < classCount; ++i)
        grown[i] = classes[i];
    delete[] classes;
    classes = grown;
    maxClassCount = newMax;
    return true;
}

bool CPluginFactory::registerClass(const PClassInfo* info, FUnknown* (*createFunc)(void*),
                                   void* context) {
    if (!info || !createFunc)
        return false;
    // A first-version description is widened to PClassInfo2 and passed on; the fields it lacks
    // keep what PClassInfo2's default constructor gives them.
    PClassInfo2 info2;
    std::memcpy(info2.cid, info->cid, sizeof(TUID));
    info2.cardinality = info->cardinality;
    std::memcpy(info2.category, info->category, sizeof(info->category));
    std::memcpy(info2.name, info->name, sizeof(info->name));
    return registerClass(&info2, createFunc, context);
}

bool CPluginFactory::registerClass(const PClassInfo2* info, FUnknown* (*createFunc)(void*),
                                   void* context) {
    if (!info || !createFunc)
        return false;
    if (classCount >= maxClassCount && !growClasses())
        return false;
    // Taken after growClasses, which may have replaced the array. A repeated class ID is not
    // rejected here; createInstance then uses the entry registered first.
    PClassEntry& entry = classes[classCount];
    entry.info8 = *info;
    entry.info16.fromAscii(*info);
    entry.createFunc = createFunc;
    entry.context = context;
    entry.isUnicode = false;
    ++classCount;
    return true;
}

bool CPluginFactory::registerClass(const PClassInfoW* info, FUnknown* (*createFunc)(void*),
                                   void* context) {
    if (!info || !createFunc)
        return false;
    if (classCount >= maxClassCount && !growClasses())
        return false;
    PClassEntry& entry = classes[classCount];
    // Wide text is not narrowed: the 8-bit form stays blank, and isUnicode makes getClassInfo2
    // answer kResultFalse.
    entry.info8 = PClassInfo2();
    entry.info16 = *info;
    entry.createFunc = createFunc;
    entry.context = context;
    entry.isUnicode = true;
    ++classCount;
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) {
    for (int32 i = 0; i < classCount; ++i) {
        if (FUnknownPrivate::iidEqual(cid, classes[i].info16.cid))
            return true;
    }
    return false;
}

void CPluginFactory::removeAllClasses() {
    delete[] classes;
    classes = nullptr;
    classCount = 0;
    maxClassCount = 0;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() {
    return classCount;
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info)
        return kInvalidArgument;
    // The first version's fields are the leading ones of the second's.
    PClassInfo2 info2;
    const tresult result = getClassInfo2(index, &info2);
    // A bad index stops here; for a class registered with wide text the blank fields are still
    // copied and kResultFalse is returned.
    if (result == kInvalidArgument)
        return result;
    std::memcpy(info->cid, info2.cid, sizeof(TUID));
    info->cardinality = info2.cardinality;
    std::memcpy(info->category, info2.category, sizeof(info->category));
    std::memcpy(info->name, info2.name, sizeof(info->name));
    return result;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info)
        return kInvalidArgument;
    if (index < 0 || index >= classCount)
        return kInvalidArgument;
    const PClassEntry& entry = classes[index];
    if (entry.isUnicode) {
        *info = PClassInfo2();
        return kResultFalse;
    }
    *info = entry.info8;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info)
        return kInvalidArgument;
    if (index < 0 || index >= classCount)
        return kInvalidArgument;
    *info = classes[index].info16;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString _iid, void** obj) {
    if (!cid || !_iid || !obj)
        return kInvalidArgument;
    *obj = nullptr;
    for (int32 i = 0; i < classCount; ++i) {
        const PClassEntry& entry = classes[i];
        // Class IDs are 16 raw bytes that may contain zeros, so they are compared by length and
        // not as strings.
        if (std::memcmp(entry.info16.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = entry.createFunc(entry.context);
        if (!instance)
            return kOutOfMemory;
        // The caller's reference comes from queryInterface; the creation reference goes away.
        const tresult result = instance->queryInterface(_iid, obj);
        // For an object created with one reference, a successful query leaves the count at 1, the
        // caller's; after a failed query this release destroys the object.
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

// The context is handed on but not kept here, so a callback added later does not hear of it.
tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context) {
    for (HostContextCallbackFunc callback : hostContextCallbacks)
        callback(context);
    return kResultOk;
}

void PLUGIN_API CPluginFactory::addHostContextCallback(HostContextCallbackFunc func) {
    if (func)
        hostContextCallbacks.push_back(func);
}

} // namespace Steinberg
