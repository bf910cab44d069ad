#include "ombrix4/engine/voices/voicegroupsdata.h"

#include <cstring>

namespace Ombrix {

namespace {

constexpr uint8 kVersion = 1;

void put32(uint8* p, int32 v) {
    const auto u = static_cast<uint32>(v);
    p[0] = static_cast<uint8>(u);
    p[1] = static_cast<uint8>(u >> 8);
    p[2] = static_cast<uint8>(u >> 16);
    p[3] = static_cast<uint8>(u >> 24);
}

int32 get32(const uint8* p, bool bigEndian) {
    const uint32 u = bigEndian ? (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3])
                               : uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
    return static_cast<int32>(u);
}

} // namespace

VoiceGroupEntry initVoiceGroupEntry() {
    return VoiceGroupEntry{0, 128, -1, 0};
}

VoiceGroupsData::~VoiceGroupsData() = default;

int32 VoiceGroupsData::getDataSize() {
    return kHeaderSize + kEntrySize * static_cast<int32>(entries.size());
}

bool VoiceGroupsData::getData(void* buffer) {
    if (!buffer) return false;
    auto* p = static_cast<uint8*>(buffer);
    p[0] = 0;
    p[1] = kVersion;
    put32(p + 2, static_cast<int32>(entries.size()));
    p += kHeaderSize;
    for (const VoiceGroupEntry& e : entries) {
        put32(p, e.polyphony);
        put32(p + 4, e.exclusive);
        put32(p + 8, e.voiceMode);
        p += kEntrySize;
    }
    return true;
}

bool VoiceGroupsData::setData(const void* buffer, int32 size) {
    if (!buffer || size <= 5) return false;
    const auto* p = static_cast<const uint8*>(buffer);
    if (p[1] != kVersion) return false;
    const bool bigEndian = p[0] != 0;
    const int32 n = get32(p + 2, bigEndian);
    // The count is checked against the bytes there before anything is sized by it.
    if (n < 0 || n > (size - kHeaderSize) / kEntrySize || size != kHeaderSize + kEntrySize * n) return false;
    entries.resize(static_cast<size_t>(n), initVoiceGroupEntry());
    p += kHeaderSize;
    for (VoiceGroupEntry& e : entries) {
        e.polyphony = get32(p, bigEndian);
        e.exclusive = get32(p + 4, bigEndian);
        e.voiceMode = get32(p + 8, bigEndian);
        p += kEntrySize;
    }
    return true;
}

UDataValueBase* VoiceGroupsData::newInstance() {
    return new VoiceGroupsData;
}

VoiceGroupsDataValue::VoiceGroupsDataValue() {
    entries.assign(kDefaultEntries, initVoiceGroupEntry());
}

VoiceGroupsDataValue::~VoiceGroupsDataValue() = default;

tresult VoiceGroupsDataValue::queryInterface(const TUID iid, void** obj) {
    if (obj &&
        (Korvane::iidEqual(iid, kVoiceGroupsDataIID.toTUID()) || Korvane::iidEqual(iid, kDataValueIID.toTUID()) ||
         Korvane::iidEqual(iid, Korvane::FUnknown::iid.toTUID()))) {
        addRef();
        *obj = static_cast<UDataValueBase*>(this);
        return Korvane::kResultOk;
    }
    return Korvane::UValue::queryInterface(iid, obj);
}

bool VoiceGroupsDataValue::readFromStream(Korvane::IBStream* stream) {
    if (!VoiceGroupsData::readFromStream(stream)) return false;
    if ((getFlags() & 0x810) == 0) changed(1);
    return true;
}

Korvane::UValue* ParameterTypeVoiceGroupsData::createValue() const {
    return new VoiceGroupsDataValue;
}

const ParameterTypeVoiceGroupsData& ParameterTypeVoiceGroupsData::get() {
    static const ParameterTypeVoiceGroupsData type;
    return type;
}

namespace {
// Built when the module loads.
[[maybe_unused]] const ParameterTypeVoiceGroupsData& voiceGroupsDataType = ParameterTypeVoiceGroupsData::get();
} // namespace

} // namespace Ombrix
