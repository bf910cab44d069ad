#include "ombrix4/engine/parameters/udatavalue.h"

#include "base/core/streams/ibstream.h"
#include "base/core/text/utf8text.h"

#include <limits>
#include <memory>
#include <string>

namespace Ombrix {

//------------------------------------------------------------------------------------------------------
UDataValueBase::~UDataValueBase() = default;

tresult UDataValueBase::queryInterface(const TUID iid, void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    if (Korvane::iidEqual(iid, Korvane::FUnknown::iid.toTUID()) || Korvane::iidEqual(iid, kDataValueIID.toTUID())) {
        addRef();
        *obj = this;
        return Korvane::kResultOk;
    }
    *obj = nullptr;
    return Korvane::kNoInterface;
}

uint32 UDataValueBase::addRef() {
    return static_cast<uint32>(refCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32 UDataValueBase::release() {
    int32 count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32>(count);
}

bool UDataValueBase::writeToStream(Korvane::IBStream* stream) {
    if (!stream) return false;
    int32 size = getDataSize();
    if (size < 0) return false;
    std::unique_ptr<uint8[]> buffer(new uint8[static_cast<size_t>(size) + 1]);
    if (!getData(buffer.get())) return false;
    int32 written = 0;
    if (stream->write(buffer.get(), size, &written) != Korvane::kResultOk) return false;
    return written == size;
}

bool UDataValueBase::readFromStream(Korvane::IBStream* stream) {
    if (!stream) return false;
    int64 end = 0;
    if (stream->seek(0, 2, &end) != Korvane::kResultOk) return false;
    int64 start = 0;
    if (stream->seek(0, 0, &start) != Korvane::kResultOk) return false;
    int64 size = end - start;
    // A data value is held in memory whole: larger or negative sizes are refused.
    if (size < 0 || size > std::numeric_limits<int32>::max() - 1) return false;
    std::unique_ptr<uint8[]> buffer(new uint8[static_cast<size_t>(size) + 1]);
    int32 read = 0;
    if (size > 0) {
        if (stream->read(buffer.get(), static_cast<int32>(size), &read) != Korvane::kResultOk) return false;
        if (read != size) return false;
    }
    return setData(buffer.get(), static_cast<int32>(size));
}

UDataValueBase* UDataValueBase::fromUnknown(Korvane::FUnknown* unknown) {
    if (!unknown) return nullptr;
    void* obj = nullptr;
    if (unknown->queryInterface(kDataValueIID.toTUID(), &obj) != Korvane::kResultOk) return nullptr;
    return static_cast<UDataValueBase*>(obj);
}

//------------------------------------------------------------------------------------------------------
UStringDataValue::UStringDataValue(const char16* initialText) : Korvane::UStringValue(initialText) {}

UStringDataValue::~UStringDataValue() = default;

tresult UStringDataValue::queryInterface(const TUID iid, void** obj) {
    if (obj &&
        (Korvane::iidEqual(iid, kDataValueIID.toTUID()) || Korvane::iidEqual(iid, kStringDataValueIID.toTUID()))) {
        addRef();
        *obj = static_cast<UDataValueBase*>(this);
        return Korvane::kResultOk;
    }
    return Korvane::UStringValue::queryInterface(iid, obj);
}

int32 UStringDataValue::getDataSize() {
    return static_cast<int32>(text.length()) * 2 + 2;
}

bool UStringDataValue::getData(void* buffer) {
    if (!buffer) return false;
    uint32 n = text.length();
    const char16* units = n > 0 ? text.text16() : nullptr;
    auto* out = static_cast<uint8*>(buffer);
    if (n > 0 && units) std::memcpy(out, units, static_cast<size_t>(n) * 2);
    out[n * 2] = 0;
    out[n * 2 + 1] = 0;
    return true;
}

bool UStringDataValue::setData(const void* buffer, int32 size) {
    // size / 2 code units (an odd last byte is ignored), up to the first zero; copied so that unaligned
    // or unterminated bytes are read safely.
    int32 units = buffer && size > 0 ? size / 2 : 0;
    std::u16string newText;
    newText.reserve(static_cast<size_t>(units));
    const auto* bytes = static_cast<const uint8*>(buffer);
    for (int32 i = 0; i < units; ++i) {
        char16 c = 0;
        std::memcpy(&c, bytes + 2 * i, 2);
        if (c == 0) break;
        newText.push_back(c);
    }
    setText(newText.c_str());
    return true;
}

UDataValueBase* UStringDataValue::newInstance() {
    return new UStringDataValue;
}

void UStringDataValue::setString(const Korvane::String& newText) {
    Korvane::FString copy(newText);
    copy.toWideString();
    setText(copy.length() > 0 ? copy.text16() : u"");
}

//------------------------------------------------------------------------------------------------------
UTF8StringDataValue::UTF8StringDataValue(const char16* initialText) : UStringDataValue(initialText) {}

UTF8StringDataValue::~UTF8StringDataValue() = default;

tresult UTF8StringDataValue::queryInterface(const TUID iid, void** obj) {
    if (obj && Korvane::iidEqual(iid, kUTF8StringDataValueIID.toTUID())) {
        addRef();
        *obj = static_cast<UDataValueBase*>(this);
        return Korvane::kResultOk;
    }
    return UStringDataValue::queryInterface(iid, obj);
}

int32 UTF8StringDataValue::getDataSize() {
    return static_cast<int32>(Korvane::toUtf8(text).size()) + 1;
}

bool UTF8StringDataValue::getData(void* buffer) {
    if (!buffer) return false;
    std::string bytes = Korvane::toUtf8(text);
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

bool UTF8StringDataValue::setData(const void* buffer, int32 size) {
    // The bytes up to the first zero within size (a missing terminator is supplied).
    std::string bytes;
    const auto* p = static_cast<const char*>(buffer);
    for (int32 i = 0; p && i < size && p[i] != 0; ++i)
        bytes.push_back(p[i]);
    Korvane::FString decoded;
    decoded.assignFromUtf8(bytes.c_str());
    decoded.toWideString();
    setText(decoded.length() > 0 ? decoded.text16() : u"");
    return true;
}

UDataValueBase* UTF8StringDataValue::newInstance() {
    return new UTF8StringDataValue;
}

//------------------------------------------------------------------------------------------------------
int32 narrowWideBytes(void* destination, const void* source, int32 length) {
    auto* out = static_cast<uint8*>(destination);
    const auto* in = static_cast<const uint8*>(source);
    int32 i = 0;
    for (; i < length; i += 2)
        *out++ = in[i];
    return i;
}

} // namespace Ombrix
