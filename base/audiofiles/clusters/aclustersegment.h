// One stretch of a cluster's timeline: a range of a source stream, or silence.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class AudioStream;

// Shows `length` frames of `stream` from its frame `offset` at cluster frame `start`; a null stream is
// silence. The stream is a member of the owning cluster's substreams, which keep it alive: the segment
// holds no reference of its own (except, briefly, the one an archive hands it while a cluster is read).
class AClusterSegment : public CmObject {
public:
    KR_DECLARE_CMOBJECT(AClusterSegment, CmObject)

    AClusterSegment() noexcept = default;
    AClusterSegment(AudioStream* stream, int64 offset, int64 start, int64 length) noexcept
        : stream(stream), offset(offset), length(length), start(start) {}
    AClusterSegment(const AClusterSegment& other) noexcept;
    AClusterSegment& operator=(const AClusterSegment&) = delete;
    ~AClusterSegment() override;

    // Archive form: the stream as an object reference, then offset, length and start (64-bit).
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // Attribute form: "Stream" (when there is one), "Offset", "Length", "Start". Restoring needs all
    // three numbers.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The last frame shown (one less than the end).
    int64 lastFrame() const { return start + length - 1; }
    int64 endFrame() const { return start + length; }
    // The source frame shown at cluster frame p.
    int64 sourcePosition(int64 p) const { return offset + p - start; }
    bool isSilent() const { return stream == nullptr; }

    // Gives back the reference that reading from an archive or attribute list left with the segment
    // (once its cluster holds the stream).
    void dropReadReference();

    AudioStream* stream = nullptr;
    int64 offset = 0;
    int64 length = 0;
    int64 start = 0;

private:
    // Set while the segment holds the reference its read produced.
    bool holdsStream = false;
};

} // namespace Korvane
