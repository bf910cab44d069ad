#include "ombrix4/engine/ramsave/ramsavedata.h"

#include <cstring>

namespace Ombrix {

RAMSaveData::~RAMSaveData() = default;

int32 RAMSaveData::getDataSize() {
    return kHeaderSize + 16 * static_cast<int32>(identifiers.size());
}

bool RAMSaveData::getData(void* buffer) {
    if (!buffer) return false;
    auto* bytes = static_cast<uint8*>(buffer);
    const uint32 count = static_cast<uint32>(identifiers.size());
    bytes[0] = 0;
    bytes[1] = kVersion;
    bytes[2] = enabled ? 1 : 0;
    bytes[3] = 0;
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8>(count >> (8 * i));
    for (uint32 i = 0; i < count; ++i)
        std::memcpy(bytes + kHeaderSize + 16 * i, identifiers[i].data(), 16);
    return true;
}

bool RAMSaveData::setData(const void* buffer, int32 size) {
    if (!buffer || size < kHeaderSize) return false;
    const auto* bytes = static_cast<const uint8*>(buffer);
    if (bytes[1] != kVersion) return false;
    uint32 count = 0;
    for (int i = 0; i < 4; ++i)
        count |= static_cast<uint32>(bytes[4 + i]) << (8 * i);
    if (bytes[0] != 0) count = (count >> 24) | ((count >> 8) & 0xFF00u) | ((count << 8) & 0xFF0000u) | (count << 24);
    // The identifiers must all be there (extra bytes after them are ignored).
    if (static_cast<Korvane::int64>(size) < kHeaderSize + 16 * static_cast<Korvane::int64>(count)) return false;
    std::vector<Identifier> read(count);
    for (uint32 i = 0; i < count; ++i)
        std::memcpy(read[i].data(), bytes + kHeaderSize + 16 * i, 16);
    identifiers.swap(read);
    enabled = bytes[2] != 0;
    return true;
}

UDataValueBase* RAMSaveData::newInstance() {
    return new RAMSaveData;
}

RAMSaveDataValue::~RAMSaveDataValue() = default;

tresult RAMSaveDataValue::queryInterface(const TUID iid, void** obj) {
    if (Korvane::iidEqual(iid, kDataValueIID.toTUID())) {
        addRef();
        *obj = static_cast<UDataValueBase*>(this);
        return Korvane::kResultOk;
    }
    return Korvane::UValue::queryInterface(iid, obj);
}

bool RAMSaveDataValue::readFromStream(Korvane::IBStream* stream) {
    if (!RAMSaveData::readFromStream(stream)) return false;
    changed(1);
    return true;
}

Korvane::UValue* ParameterTypeRAMSaveData::createValue() const {
    return new RAMSaveDataValue;
}

ParameterType* ParameterTypeRAMSaveData::clone() const {
    return new ParameterTypeRAMSaveData;
}

} // namespace Ombrix
