#include "base/plugininterface/entry/cpluginfactory.h"

#include "base/plugininterface/interfaces/iframeworkhost.h"

#include <cstring>
#include <new>

namespace Korvane {

namespace {

// Copies an 8-bit text field up to its terminator (at most size bytes) and zero-fills the rest.
void copyText8(char8* to, const char8* from, int32 size) {
    int32 i = 0;
    for (; i < size && from[i]; ++i)
        to[i] = from[i];
    for (; i < size; ++i)
        to[i] = 0;
}

// Widens an 8-bit text field character by character (each byte keeps its value) and zero-fills the rest.
void widenText(char16* to, const char8* from, int32 size) {
    int32 i = 0;
    for (; i < size && from[i]; ++i)
        to[i] = static_cast<char16>(static_cast<uint8>(from[i]));
    for (; i < size; ++i)
        to[i] = 0;
}

void makeWideInfo(PluginClassInfoWide& wide, const PluginClassInfo2& info) {
    std::memset(&wide, 0, sizeof(wide));
    std::memcpy(wide.cid, info.cid, sizeof(TUID));
    wide.cardinality = info.cardinality;
    copyText8(wide.category, info.category, PluginClassInfoWide::kCategorySize);
    widenText(wide.name, info.name, PluginClassInfoWide::kNameSize);
    wide.classFlags = info.classFlags;
    copyText8(wide.subCategories, info.subCategories, PluginClassInfoWide::kSubCategoriesSize);
    widenText(wide.vendor, info.vendor, PluginClassInfoWide::kVendorSize);
    widenText(wide.version, info.version, PluginClassInfoWide::kVersionSize);
    widenText(wide.kitVersion, info.kitVersion, PluginClassInfoWide::kVersionSize);
}

} // namespace

CPluginFactory::CPluginFactory(const PluginFactoryInfo& info) : refCount(1), factoryInfo(info) {}

CPluginFactory::~CPluginFactory() {
    delete[] classes;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, IPluginFactory::iid.toTUID()) || iidEqual(iid, IPluginFactory2::iid.toTUID()) ||
        iidEqual(iid, IPluginFactory3::iid.toTUID()) || iidEqual(iid, FUnknown::iid.toTUID())) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef() {
    return static_cast<uint32>(atomicAdd(refCount, 1));
}

uint32 CPluginFactory::release() {
    int32 count = atomicAdd(refCount, -1);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32>(count);
}

tresult CPluginFactory::getFactoryInfo(PluginFactoryInfo* info) {
    if (info) *info = factoryInfo;
    return kResultOk;
}

int32 CPluginFactory::getClassCount() {
    return (hostMode == 1 || listAlways) ? classCount : 0;
}

tresult CPluginFactory::checkIndex(int32 index, const void* info) const {
    if (!info || index < 0 || index >= classCount) return kInvalidArgument;
    return kResultOk;
}

tresult CPluginFactory::getClassInfo(int32 index, PluginClassInfo* info) {
    if (tresult result = checkIndex(index, info); result != kResultOk) return result;
    const ClassEntry& entry = classes[index];
    if (entry.wideOnly) {
        std::memset(info, 0, sizeof(PluginClassInfo));
        return kResultFalse;
    }
    std::memcpy(info, &entry.info8, sizeof(PluginClassInfo));
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PluginClassInfo2* info) {
    if (tresult result = checkIndex(index, info); result != kResultOk) return result;
    const ClassEntry& entry = classes[index];
    if (entry.wideOnly) {
        std::memset(info, 0, sizeof(PluginClassInfo2));
        return kResultFalse;
    }
    *info = entry.info8;
    return kResultOk;
}

tresult CPluginFactory::getClassInfoWide(int32 index, PluginClassInfoWide* info) {
    if (tresult result = checkIndex(index, info); result != kResultOk) return result;
    *info = classes[index].infoW;
    return kResultOk;
}

tresult CPluginFactory::createInstance(const TUID cid, const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kNoInterface;
    for (int32 i = 0; i < classCount; ++i) {
        const ClassEntry& entry = classes[i];
        if (!iidEqual(entry.infoW.cid, cid)) continue;
        FUnknown* instance = entry.createFunction(entry.context);
        if (!instance) return kNoInterface;
        tresult result = instance->queryInterface(iid, obj);
        instance->release();
        if (result == kResultOk && *obj) return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context) {
    if (!context) return kResultOk;
    void* found = nullptr;
    if (context->queryInterface(IFrameworkHost::iid.toTUID(), &found) == kResultOk && found) {
        auto* host = static_cast<IFrameworkHost*>(found);
        hostMode = host->askHost() ? 2 : 1;
        host->release();
    }
    return kResultOk;
}

bool CPluginFactory::makeRoom() {
    if (classCount < maxClassCount) return true;
    auto* grown = new (std::nothrow) ClassEntry[maxClassCount + kGrowStep];
    if (!grown) return false;
    if (classCount > 0) std::memcpy(grown, classes, sizeof(ClassEntry) * classCount);
    delete[] classes;
    classes = grown;
    maxClassCount += kGrowStep;
    return true;
}

bool CPluginFactory::registerClass(const PluginClassInfo2* info, CreateFunction createFunction, void* context) {
    if (!info || !createFunction || !makeRoom()) return false;
    ClassEntry& entry = classes[classCount];
    entry.info8 = *info;
    makeWideInfo(entry.infoW, *info);
    entry.createFunction = createFunction;
    entry.context = context;
    entry.wideOnly = false;
    ++classCount;
    return true;
}

bool CPluginFactory::registerClass(const PluginClassInfo* info, CreateFunction createFunction, void* context) {
    if (!info) return false;
    PluginClassInfo2 whole{};
    std::memcpy(&whole, info, sizeof(PluginClassInfo));
    return registerClass(&whole, createFunction, context);
}

bool CPluginFactory::registerClass(const PluginClassInfoWide* info, CreateFunction createFunction, void* context) {
    if (!info || !createFunction || !makeRoom()) return false;
    ClassEntry& entry = classes[classCount];
    std::memset(&entry.info8, 0, sizeof(entry.info8));
    entry.infoW = *info;
    entry.createFunction = createFunction;
    entry.context = context;
    entry.wideOnly = true;
    ++classCount;
    return true;
}

void CPluginFactory::removeAllClasses() {
    classCount = 0;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const {
    for (int32 i = 0; i < classCount; ++i)
        if (iidEqual(classes[i].infoW.cid, cid.toTUID())) return true;
    return false;
}

} // namespace Korvane
