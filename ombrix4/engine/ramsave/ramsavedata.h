// The RAM Save state of an instance: whether RAM Save is on and the identifiers of the zones whose
// samples a collection run found necessary. It is the value of the instance's data-valued parameter
// "RAMSaveData" and is stored with the instance's parameters.
#pragma once

#include "base/platform/values/uvalue.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include <array>
#include <vector>

namespace Ombrix {

// Stored form: 0 byte order (0 as written; non-zero: the count is byte-swapped), 1 version 2,
// 2 enabled (0 or 1), 3 zero, 4 identifier count n (int32, little-endian as written), 8 the n 16-byte
// identifiers. The block is outside input: another version, a block shorter than 8 bytes or too short
// for its count is refused and changes nothing.
class RAMSaveData : public UDataValueBase {
public:
    using Identifier = std::array<uint8, 16>;
    static constexpr uint8 kVersion = 2;
    static constexpr int32 kHeaderSize = 8;

    RAMSaveData() = default;
    ~RAMSaveData() override;

    int32 getDataSize() override;
    bool getData(void* buffer) override;
    bool setData(const void* buffer, int32 size) override;
    UDataValueBase* newInstance() override;

    bool isEnabled() const { return enabled; }
    void setEnabled(bool state) { enabled = state; }
    const std::vector<Identifier>& getIdentifiers() const { return identifiers; }
    void addIdentifier(const Identifier& identifier) { identifiers.push_back(identifier); }
    void clearIdentifiers() { identifiers.clear(); }

private:
    std::vector<Identifier> identifiers;
    bool enabled = false;
};

// The record as a user-interface value: views that show the RAM Save state learn of every record
// read into it.
class RAMSaveDataValue : public RAMSaveData, public Korvane::UValue {
public:
    RAMSaveDataValue() = default;
    ~RAMSaveDataValue() override;

    // The data-value identifier answers the record; every other one the user-interface value.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return Korvane::UValue::addRef(); }
    uint32 release() override { return Korvane::UValue::release(); }

    bool readFromStream(Korvane::IBStream* stream) override;
};

// The parameter type of the instance's "RAMSaveData" parameter: its value objects are plain
// RAMSaveDataValue records.
class ParameterTypeRAMSaveData : public ParameterTypeData<RAMSaveDataValue> {
public:
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
};

} // namespace Ombrix
