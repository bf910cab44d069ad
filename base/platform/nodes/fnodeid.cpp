#include "base/platform/nodes/fnodeid.h"

#include "base/core/text/fstring.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FNodeID, FMemoryStream)

namespace {

int32 byteSwapped(int32 value) {
    return static_cast<int32>(__builtin_bswap32(static_cast<uint32>(value)));
}

} // namespace

FNodeID::FNodeID() noexcept {
    byteOrder = kBigEndian;
}

FNodeID::FNodeID(const FNodeID& source) noexcept : FMemoryStream(source) {}

FNodeID::~FNodeID() = default;

bool FNodeID::appendComponent(const ConstString& component) {
    return writeInt32(kComponentTag) && String(component).writeToStreamer(*this);
}

bool FNodeID::getPathText(String& result, bool includeFirst) {
    seek(0, kSeekSet);
    int32 tag = 0;
    if (!readInt32(tag)) return false;
    if (tag != kComponentTag) {
        if (byteSwapped(tag) != kComponentTag) return false;
        byteOrder = byteOrder == kLittleEndian ? kBigEndian : kLittleEndian;
    }
    String component;
    if (!component.readFromStreamer(*this)) return true;
    if (includeFirst) result.assign(component);
    while (readInt32(tag) && tag == kComponentTag) {
        if (!component.readFromStreamer(*this)) break;
        if (result.isEmpty()) {
            result.assign(component);
        } else {
            result.appendChar8('\\');
            result.append(component);
        }
    }
    return true;
}

bool operator==(const FNodeID& a, const FNodeID& b) {
    if (a.getSize() != b.getSize()) return false;
    if (a.getSize() == 0) return true;
    return std::memcmp(a.getData(), b.getData(), static_cast<size_t>(a.getSize())) == 0;
}

} // namespace Korvane
