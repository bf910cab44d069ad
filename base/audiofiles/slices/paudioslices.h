// PAudioSlices: the slice list of a sliced loop (tempo, pulses-per-quarter base and slices), as an object
// model value that moves between audio file attributes, binary archives and attribute lists.
#pragma once

#include "base/core/containers/tarray.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class AudioFile;
namespace KrMedia {
class PAttributes;
}

// The class record is registered under the name "AiffRexData"; the class name is "PAudioSlices".
class PAudioSlices : public CmObject {
public:
    KR_DECLARE_CMOBJECT(PAudioSlices, CmObject)

    struct Slice {
        int32 position = 0; // start in sample frames
        int32 length = 0;   // the audio file holds it as the marker's end value
        double ppq = 0;     // musical position in pulses of the PPQ base

        bool operator==(const Slice& other) const {
            return position == other.position && length == other.length && ppq == other.ppq;
        }
    };

    // Empty, with room for capacity slices; tempo 0, PPQ base 0.
    explicit PAudioSlices(int32 capacity = 0);
    PAudioSlices(const PAudioSlices& other);
    PAudioSlices& operator=(const PAudioSlices&) = delete;
    ~PAudioSlices() override;

    // The file's slices ("AudioREXSliceList" and the musical tempo and PPQ base), read after the file's
    // header; null when the file has none. One reference for the caller.
    static PAudioSlices* fromAudioFile(AudioFile* file);
    // Stores the slices, tempo and PPQ base in the file's attributes; answers the number of slices.
    int32 toAudioFile(AudioFile* file) const;
    // The same conversions on an attribute set, for the audio file handlers that read and write the set
    // while the file's header is being read or written.
    static PAudioSlices* fromAttributes(const KrMedia::PAttributes& set);
    int32 toAttributes(KrMedia::PAttributes& set) const;

    // Binary form in the archive streamer's byte order: tempo, PPQ base, slice count, then per slice
    // position, length and PPQ. read appends the slices it reads; both answer whether the stream was good.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // Attribute form: "Tempo", "PPQBase" and one "AIFREXSlice" list per slice ("Position", "Length", "PPQ").
    bool storeAttributes(FAttributes& attributes) override;
    // Reads "Tempo" and "PPQBase" and appends a slice per "AIFREXSlice" list.
    bool restoreAttributes(FAttributes& attributes) override;

    bool addSlice(int32 position, int32 length, double ppq);
    int32 countSlices() const { return slices.count(); }
    const Slice& getSlice(int32 index) const { return slices.at(index); }
    int32 indexOf(const Slice& slice) const { return slices.indexOf(slice); }

    double getTempo() const { return tempo; }
    void setTempo(double value) { tempo = value; }
    int32 getPPQBase() const { return ppqBase; }
    void setPPQBase(int32 value) { ppqBase = value; }

private:
    double tempo = 0;
    int32 ppqBase = 0;
    TArray<Slice> slices;
};

} // namespace Korvane
