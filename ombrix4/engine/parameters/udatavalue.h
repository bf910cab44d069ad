// Data-valued parameters: parameters whose value is a block of bytes (phrases, tables, point lists,
// texts ...). A data value knows its size, copies its bytes out, takes new bytes in and writes or reads
// itself whole to a stream of its own.
#pragma once

#include "base/core/object/funknown.h"
#include "base/platform/values/ustringvalue.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <atomic>
#include <cstring>

namespace Korvane {
class IBStream;
}

namespace Ombrix {

using Korvane::FUID;
using Korvane::tresult;
using Korvane::TUID;
using Korvane::uint32;
using Korvane::uint8;

// Interface identifiers.
inline constexpr FUID kDataValueIID{0x2F78A332, 0xCAAA490E, 0x970E7F80, 0x2D54D460};
inline constexpr FUID kStringDataValueIID{0xB2D7A7E5, 0xC8E645A0, 0x9F8459E5, 0x05A93D35};
inline constexpr FUID kUTF8StringDataValueIID{0x54EEC438, 0xF2974B95, 0x9029C574, 0x81435D00};

//------------------------------------------------------------------------------------------------------
// The data-value interface and base of every data class. Reference counted (1 after construction).
// Only one thread at a time may read or change the data; references may be taken on any thread.
class UDataValueBase : public Korvane::FUnknown {
public:
    UDataValueBase() noexcept = default;
    UDataValueBase(const UDataValueBase&) = delete;
    UDataValueBase& operator=(const UDataValueBase&) = delete;

    // FUnknown and the data-value identifier give this object (one reference added).
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    virtual ~UDataValueBase();
    // Size in bytes of the current data.
    virtual int32 getDataSize() = 0;
    // Writes exactly getDataSize bytes.
    virtual bool getData(void* buffer) = 0;
    // Writes the data at the stream's position with one write call.
    virtual bool writeToStream(Korvane::IBStream* stream);
    // Replaces the data; false (data unchanged) for bytes the class refuses.
    virtual bool setData(const void* buffer, int32 size) = 0;
    // Reads the whole stream (from its start to its end) as the data.
    virtual bool readFromStream(Korvane::IBStream* stream);
    // A new, empty object of the same class (one reference).
    virtual UDataValueBase* newInstance() = 0;

    // The data value of an object answering the data-value identifier (one reference added), or null.
    static UDataValueBase* fromUnknown(Korvane::FUnknown* unknown);

private:
    std::atomic<int32> refCount{1};
};

//------------------------------------------------------------------------------------------------------
// The user-interface value of a data kind: a toolkit value holding one data object of class T (a
// UDataValueBase), created on first need. One reference count serves both bases.
template <class T> class UDataValue : public UDataValueBase, public Korvane::UValue {
public:
    UDataValue() noexcept = default;
    ~UDataValue() override {
        if (data) data->release();
    }

    tresult queryInterface(const TUID iid, void** obj) override {
        if (Korvane::iidEqual(iid, kDataValueIID.toTUID())) {
            addRef();
            *obj = static_cast<UDataValueBase*>(this);
            return Korvane::kResultOk;
        }
        return Korvane::UValue::queryInterface(iid, obj);
    }
    uint32 addRef() override { return Korvane::UValue::addRef(); }
    uint32 release() override { return Korvane::UValue::release(); }

    int32 getDataSize() override { return ensureData().getDataSize(); }
    bool getData(void* buffer) override { return ensureData().getData(buffer); }
    bool setData(const void* buffer, int32 size) override {
        if (equalsData(buffer, size)) return true;
        if (!ensureData().setData(buffer, size)) return false;
        changed(1); // dropped by the value while it holds its changes
        return true;
    }
    UDataValueBase* newInstance() override { return new UDataValue<T>; }

    // True when the data equal the bytes (no data object: exactly when size is 0).
    virtual bool equalsData(const void* buffer, int32 size) {
        if (!data) return size == 0;
        int32 own = data->getDataSize();
        if (own != size) return false;
        if (size <= 0) return true;
        auto* bytes = new uint8[static_cast<size_t>(size)];
        bool same = data->getData(bytes) && std::memcmp(bytes, buffer, static_cast<size_t>(size)) == 0;
        delete[] bytes;
        return same;
    }
    // True when both hold the same bytes (or both have no data object).
    virtual bool equals(UDataValueBase* other) {
        if (!other) return false;
        auto* typed = dynamic_cast<UDataValue<T>*>(other);
        if (!data && typed && !typed->data) return true;
        int32 size = other->getDataSize();
        if (size < 0) return false;
        if (size == 0) return equalsData(nullptr, 0);
        auto* bytes = new uint8[static_cast<size_t>(size)];
        bool same = other->getData(bytes) && equalsData(bytes, size);
        delete[] bytes;
        return same;
    }

    // The data object (null until first needed).
    T* getDataObject() const { return data; }

protected:
    T& ensureData() {
        if (!data) data = new T;
        return *data;
    }

    T* data = nullptr;
};

//------------------------------------------------------------------------------------------------------
// The parameter type of a data kind: no text form, identity mapping, step count 1, type code 3.
template <class T> class ParameterTypeData : public ParameterType {
public:
    ParameterTypeData() noexcept : ParameterType(kParamTextEmpty, kParamTextEmpty, 1) {}

    bool fromString(const char16*, double&) const override { return false; }
    bool toString(double, char16*, int32) const override { return false; }
    double toPlain(double normalized) const override { return normalized; }
    double toNormalized(double plain) const override { return plain; }
    Korvane::UValue* createValue() const override { return new UDataValue<T>; }
    int32 getTypeCode() const override { return kTypeData; }
    ParameterType* clone() const override { return new ParameterTypeData<T>; }
};

//------------------------------------------------------------------------------------------------------
// A text value that is also a data value; its data is the text in UTF-16 with a terminating zero.
class UStringDataValue : public UDataValueBase, public Korvane::UStringValue {
public:
    explicit UStringDataValue(const char16* initialText = nullptr);
    ~UStringDataValue() override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return Korvane::UStringValue::addRef(); }
    uint32 release() override { return Korvane::UStringValue::release(); }

    int32 getDataSize() override;
    bool getData(void* buffer) override;
    // Reads size / 2 code units up to the first zero; always true.
    bool setData(const void* buffer, int32 size) override;
    UDataValueBase* newInstance() override;

    const Korvane::String& getString() const { return text; }
    void setString(const Korvane::String& newText);
    using Korvane::UStringValue::setString;
};

// A text data value whose data is UTF-8 with a terminating zero byte.
class UTF8StringDataValue : public UStringDataValue {
public:
    explicit UTF8StringDataValue(const char16* initialText = nullptr);
    ~UTF8StringDataValue() override;

    tresult queryInterface(const TUID iid, void** obj) override;

    int32 getDataSize() override;
    bool getData(void* buffer) override;
    // Reads a zero-terminated UTF-8 text within size bytes; always true.
    bool setData(const void* buffer, int32 size) override;
    UDataValueBase* newInstance() override;
};

// Copies the low bytes of UTF-16 code units (bytes 0, 2, 4 ... below length) to consecutive destination
// bytes; returns the first even index not below length.
int32 narrowWideBytes(void* destination, const void* source, int32 length);

} // namespace Ombrix
