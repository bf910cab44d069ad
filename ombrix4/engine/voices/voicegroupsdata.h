// The voice-group table of a layer or program as a data-valued parameter: one entry per voice group
// (polyphony, exclusive group, voice mode), stored in module state, presets and undo records as bytes:
//   byte 0: byte order (0 = little-endian as written here; anything else: every 32-bit field is swapped)
//   byte 1: version (1)
//   bytes 2..5: N, the number of entries
//   then N × (polyphony, exclusive group, voice mode), 32-bit each.
// The run-time count of an entry is not stored.
#pragma once

#include "base/platform/values/uvalue.h"
#include "ombrix4/engine/parameters/udatavalue.h"
#include "ombrix4/engine/voices/voicemanager.h"

#include <vector>

namespace Ombrix {

inline constexpr FUID kVoiceGroupsDataIID{0x37A780F4, 0xE4A3437F, 0xBF8A0368, 0xF1CB8930};

// {count 0, polyphony 128, no exclusive group, voice mode 0}.
VoiceGroupEntry initVoiceGroupEntry();

class VoiceGroupsData : public UDataValueBase {
public:
    static constexpr int32 kHeaderSize = 6;
    static constexpr int32 kEntrySize = 12;

    VoiceGroupsData() = default;
    ~VoiceGroupsData() override;

    int32 getDataSize() override;
    bool getData(void* buffer) override;
    // Refuses (false, entries unchanged) a wrong version or a length that does not match the count; keeps the
    // run-time counts of entries that stay.
    bool setData(const void* buffer, int32 size) override;
    UDataValueBase* newInstance() override;

    std::vector<VoiceGroupEntry>& getEntries() { return entries; }
    const std::vector<VoiceGroupEntry>& getEntries() const { return entries; }

protected:
    std::vector<VoiceGroupEntry> entries;
};

// The table as an editor value: 128 default entries.
class VoiceGroupsDataValue : public VoiceGroupsData, public Korvane::UValue {
public:
    static constexpr int32 kDefaultEntries = 128;

    VoiceGroupsDataValue();
    ~VoiceGroupsDataValue() override;

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return Korvane::UValue::addRef(); }
    uint32 release() override { return Korvane::UValue::release(); }
    // A successful read tells the value's owners, unless its flags hold 0x800 or 0x10.
    bool readFromStream(Korvane::IBStream* stream) override;
};

class ParameterTypeVoiceGroupsData : public ParameterTypeData<VoiceGroupsDataValue> {
public:
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override { return new ParameterTypeVoiceGroupsData; }

    // The one type object of the "Voice Group Table" definition.
    static const ParameterTypeVoiceGroupsData& get();
};

} // namespace Ombrix
