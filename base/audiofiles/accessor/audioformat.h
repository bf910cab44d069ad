// A stored audio format: rate, sample size and channel count.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

// Kept in documents and settings; made by class name when they are restored.
class AudioFormat : public CmObject {
public:
    KR_DECLARE_CMOBJECT(AudioFormat, CmObject)

    AudioFormat() noexcept = default;
    AudioFormat(float rate, int16 sampleSize, int16 channels) noexcept
        : rate(rate), sampleSize(sampleSize), channels(channels) {}
    AudioFormat(const AudioFormat& other) noexcept
        : CmObject(other), rate(other.rate), sampleSize(other.sampleSize), channels(other.channels) {}
    AudioFormat& operator=(const AudioFormat&) = delete;

    // Archive form: rate (32-bit float), sample size and channels (16-bit), in the archive's byte order.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // Attribute form: "rate", "sampleSize", "channels"; restoring keeps the fields whose key is missing.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    float rate = 0.0f;
    int16 sampleSize = 0;
    int16 channels = 0;
};

} // namespace Korvane
