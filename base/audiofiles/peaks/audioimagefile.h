// Peak files: for every block of frames and every channel of an audio stream, the largest positive sample
// and the magnitude of the most negative one. AudioImageFile finds, checks, builds and reads the peak file
// of one stream; an in-memory coarse level serves strongly zoomed-out readers.
#pragma once

#include "base/audiofiles/access/audiobuffer.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/fuid.h"

#include <atomic>
#include <string>
#include <vector>

namespace Korvane {

class AudioStream;
class FFileType;
class FNPath;
class FPath;
class FStream;

// One pair of a block and channel: the largest positive value and the largest negative magnitude (both >= 0).
struct PeakPair {
    float max = 0;
    float min = 0;
};

// Reads the pairs of one level of a peak image.
class IAudioImageAccessor {
public:
    static const FUID iid;
    virtual ~IAudioImageAccessor() = default;
    // Frames each pair covers.
    virtual int32 getFramesPerPair() = 0;
    virtual bool getPair(int64 index, PeakPair& pair) = 0;
    // The component maxima of the pairs first, first + step, ... up to last; the last read's result.
    virtual bool getMaxPair(int64 first, int64 last, int64 step, PeakPair& pair);
};

// The 96-byte header of a peak file.
struct AudioImageHeader {
    static constexpr int32 kSize = 96;
    static constexpr uint16 kVersion = 1;
    static constexpr uint16 kRevision = 200;
    static constexpr int32 kBlockFrames = 256;

    uint16 version = kVersion;
    uint16 revision = kRevision;
    uint32 headerSize = kSize;
    int32 channels = 0;
    int32 frames = 0;
    int32 blockFrames = kBlockFrames;
    int32 pathHash = 0;
    std::string name; // UTF-8, below 64 bytes

    // Fills channels, frames (limited to 2147483647), block frames and the name fields from the stream and
    // the audio path.
    void describe(AudioStream* stream, const std::string& audioPath);
    // Parses 96 bytes; false for a wrong magic, version, revision above 200, no channels or no block frames.
    bool parse(const uint8* bytes, int64 length);
    // Reads and parses the header at offset 0.
    bool read(FStream* stream);
    void format(uint8 bytes[kSize]) const;
    // Writes the header at the stream's position; true when all 96 bytes were written.
    bool write(FStream* stream) const;
    // Magic, revision, channels and frames equal; with the name check also the path hash and name.
    bool matches(const AudioImageHeader& other, bool nameCheck) const;
};

// The path hash of the name fields: components between separators are folded by doubling and adding the
// lower-cased characters; the components' values are summed, wrapping at 32 bits.
int32 audioImagePathHash(const std::u16string& text);
// The "Audio Image File" type of peak files.
const FFileType& peakFileType();
// Whether peak files in the folder must match their audio's path too, not only its channels and length.
bool needsNameCheck(const std::string& folder, const std::string& audioPath);
// The path of the peak file of the audio inside the folder (audioPath empty: the stream's location).
std::string makeAudioImagePath(AudioStream* stream, const std::string& folder, const std::string& audioPath = {});

class AudioImageCache;

// The peak data of one audio stream.
class AudioImageFile : public CmObject {
public:
    KR_DECLARE_CLASS(AudioImageFile, CmObject)

    enum State : uint32 { kExists = 1, kBuilding = 8, kWriteFailed = 16 };
    static constexpr int32 kCoarseFrames = 8192;
    static constexpr int32 kReadFrames = 16384;

    AudioImageFile(AudioStream* stream, const std::string& location, bool openNow);
    ~AudioImageFile() override;

    // Attaches the existing peak file at the location when it is valid for the stream; false otherwise.
    bool open();
    // Fewer pairs than the stream needs.
    bool isIncomplete() const;
    bool isBuilding() const { return (state & kBuilding) != 0; }
    // Builds the peak file from the audio; a set cancel flag stops it. True when complete.
    bool build(const std::atomic<bool>* cancelFlag = nullptr);
    // An accessor on the level that suits the zoom (the coarse level from 8192 frames per pixel on), or null.
    // The caller owns it unless it is the cache (isCache).
    IAudioImageAccessor* createAccessor(int64 startFrame, int64 endFrame, int32 channels, double framesPerPixel);
    bool isCache(const IAudioImageAccessor* accessor) const;

    uint64 getPairCount() const { return pairCount; }
    int32 getBlockFrames() const { return blockFrames; }
    int32 getDataOffset() const { return dataOffset; }
    uint32 getState() const { return state; }
    const std::string& getLocation() const { return location; }
    AudioStream* getStream() const { return stream; }
    // The pair count the stream needs: ceil (frames / blockFrames) x channels.
    uint64 expectedPairCount() const;
    // Forgets the pairs and the coarse level.
    void resetPairs();
    // Builds the coarse level from the fine pairs of the stream.
    AudioImageCache* buildCoarseCache(FStream* input, int32 channels);

    // Whether the file at the path is a valid peak file for the stream.
    static bool isValidAudioImage(const std::string& path, AudioStream* stream, const std::string& alternative = {});
    // The peak file of the stream in the folder, opened, or null.
    static AudioImageFile* findAudioImageFile(AudioStream* stream, const std::string& folder,
                                              const std::string& alternative = {});

private:
    friend class AudioImageWriter;
    bool computeBlocks(int64 firstBlock, int64 blockCount, FStream* output, const std::atomic<bool>* cancelFlag);

    AudioStream* stream = nullptr;
    std::string location;
    int32 dataOffset = AudioImageHeader::kSize;
    uint64 pairCount = 0;
    int32 blockFrames = AudioImageHeader::kBlockFrames;
    AudioImageCache* cache = nullptr;
    uint32 state = 0;
};

// The coarse level, in memory: one pair per 8192 frames and channel.
class AudioImageCache : public IAudioImageAccessor {
public:
    explicit AudioImageCache(int64 pairs) : pairs(static_cast<size_t>(pairs)) {}
    // Gives its block table back to the peak block pool.
    ~AudioImageCache() override;
    int32 getFramesPerPair() override { return AudioImageFile::kCoarseFrames; }
    bool getPair(int64 index, PeakPair& pair) override;
    // Grows the level to the pair count (new pairs zero).
    void grow(int64 count);
    void setPair(int64 index, const PeakPair& pair);
    int64 count() const { return static_cast<int64>(pairs.size()); }

    // The block length and the block table (taken from the peak block pool by setupImageCacheBlocks).
    int32 getBlockLength() const { return blockLength; }
    const AudioBuffer& getBlockTable() const { return blockTable; }

private:
    friend void setupImageCacheBlocks(AudioImageCache& cache, int32 blockLength, int32 blockCount);
    std::vector<PeakPair> pairs;
    int32 blockLength = 0;
    AudioBuffer blockTable;
};

// Reads the fine pairs of a peak file through a window of 4096 pairs.
class AudioImageAccessor : public IAudioImageAccessor {
public:
    static constexpr int64 kWindowPairs = 4096;
    // Takes over the input stream (closes it at the end).
    AudioImageAccessor(AudioImageFile* file, FStream* input);
    ~AudioImageAccessor() override;
    int32 getFramesPerPair() override;
    bool getPair(int64 index, PeakPair& pair) override;

private:
    AudioImageFile* file;
    FStream* input;
    std::vector<PeakPair> window;
    int64 windowFirst = -1;
};

// Accumulates the pairs of frames and writes them to a peak file, the coarse level beside.
class AudioImageWriter {
public:
    AudioImageWriter(AudioImageFile* file, FStream* output, int32 channels, uint64 firstPair);
    // Interleaved float frames.
    void write(const float* frames, int32 count);
    // Writes the last partial pairs and the header; true when the pair count is the one the stream needs.
    bool finish();

private:
    AudioImageFile* file;
    FStream* output;
    int32 channels;
    std::vector<PeakPair> fine, coarse;
    int32 fineCount = 0;
    int32 coarseCount = 0;
    int64 coarseIndex = 0;
    bool failed = false;
    std::vector<uint8> pending; // the buffered output
    bool flush();
};

} // namespace Korvane
