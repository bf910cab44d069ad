#include "ombrix4/engine/modulefactories/keyswitchalternateinfo.h"

#include <cstring>

namespace Ombrix {

namespace {

using Korvane::PluginClassInfo2;
using Korvane::PluginFactoryInfo;

constexpr Korvane::uint8 kFactoryInfoBuilt = 1;
constexpr Korvane::uint8 kProcessorInfoBuilt = 2;
constexpr Korvane::uint8 kControllerInfoBuilt = 4;
// Texts of the factory information are Unicode-capable.
constexpr Korvane::int32 kFactoryUnicodeFlag = 16;

Korvane::uint8 builtFlags = 0;
PluginFactoryInfo factoryInfo{};
PluginClassInfo2 processorInfo{};
PluginClassInfo2 controllerInfo{};

template <size_t N> void copyField(Korvane::char8 (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = 0;
}

void buildFactoryInfo(PluginFactoryInfo& info, const char* vendor, const char* url, const char* email,
                      Korvane::int32 flags) {
    std::memset(&info, 0, sizeof(info));
    copyField(info.vendor, vendor);
    copyField(info.url, url);
    copyField(info.email, email);
    info.flags = flags | kFactoryUnicodeFlag;
}

void buildClassInfo(PluginClassInfo2& info, const Korvane::FUID& cid, const char* category, const char* name) {
    std::memset(&info, 0, sizeof(info));
    std::memcpy(info.cid, cid.toTUID(), sizeof(info.cid));
    info.cardinality = Korvane::PluginClassInfo::kManyInstances;
    copyField(info.category, category);
    copyField(info.name, name);
    info.classFlags = 1;
    copyField(info.subCategories, "MIDI|Effect");
    copyField(info.version, "1.0.0");
    copyField(info.kitVersion, "QEV 3.5.2");
}

} // namespace

Korvane::FUnknown* createKeyswitchAlternateProcessor(void*) {
    return nullptr;
}

Korvane::FUnknown* createKeyswitchAlternateController(void*) {
    return nullptr;
}

Korvane::IPluginFactory* createKeyswitchAlternateFactory() {
    if (!(builtFlags & kFactoryInfoBuilt)) {
        builtFlags |= kFactoryInfoBuilt;
        buildFactoryInfo(factoryInfo, "Korvane Media Technologies", "https://www.korvane.example",
                         "mailto:info@korvane.example", 0);
    }
    auto* factory = new Korvane::CPluginFactory(factoryInfo);
    factory->setListAlways(true);
    if (!(builtFlags & kProcessorInfoBuilt)) {
        builtFlags |= kProcessorInfoBuilt;
        buildClassInfo(processorInfo, kKeyswitchAlternateProcessorUID, "Audio Module Class", "Key Switch Alternate");
    }
    factory->registerClass(&processorInfo, createKeyswitchAlternateProcessor, nullptr);
    if (!(builtFlags & kControllerInfoBuilt)) {
        builtFlags |= kControllerInfoBuilt;
        buildClassInfo(controllerInfo, kKeyswitchAlternateControllerUID, "Component Controller Class",
                       "Key Switch Alternate Controller");
    }
    factory->registerClass(&controllerInfo, createKeyswitchAlternateController, nullptr);
    return factory;
}

} // namespace Ombrix
