// The binding of the sliced-loop library, another firm's shared library loaded at run time: loading with
// its version window, the entry points, and the documents made from whole files. When the library is not
// installed every call answers "not loaded" and the sliced-loop features report themselves unavailable.
#pragma once

#include "base/core/object/ftypes.h"

#include <string>
#include <vector>

namespace Korvane {

class FStream;

namespace REX2Library {

// Result codes of the binding; kOk (1) is success.
enum Result : int32 {
    kOk = 1,
    kOutOfMemory = 100,
    kNotLoaded = 101,
    kWrongVersion = 102,
    kNotFound = 103,
    kTooNew = 104,
    kNotAvailable = 200,
    kAlreadyLoaded = 201,
};

// The file names the loader tries, in order.
const std::vector<std::string>& libraryNames();
// The version window: 1 when major.minor.build lies in [1.1.1, 1.7.0), else 102 (104 for a major above 1).
int32 checkVersion(uint32 major, uint32 minor, uint32 build);
// Loads the library (or counts one more use when it is loaded: 201); 1 on success.
int32 load();
// Counts one use less; at 0 closes the library and forgets its entry points.
void unload();
bool isLoaded();
// Whether sliced-loop previews were enabled by the start-up probe.
bool previewsEnabled();
// The start-up probe: loads and unloads the library; on success enables previews and registers the type.
bool probe();
// The shut-down procedure: unloads the library kept for documents when none is alive.
bool shutDown();

// One sliced loop opened by the library from a whole file.
class Document {
public:
    // Reads the whole stream and hands it to the library; invalid when the library is absent or refuses it.
    explicit Document(FStream* stream);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool isValid() const { return handle != nullptr; }
    // The nine info fields: [0] channels, [1] sample rate, [2] slices, [3] and [4] tempo in thousandths of a
    // beat per minute, [5] loop length in ticks of 15360 per quarter note.
    const int32* getInfo() const { return info; }
    // Position in ticks and length in frames of one slice; 1 on success.
    int32 getSliceInfo(int32 index, int32& position, int32& length) const;
    // Renders one slice into de-interleaved buffers (right null for mono); 1 on success.
    int32 renderSlice(int32 index, int32 frames, float* left, float* right) const;
    int32 startPreview() const;
    int32 stopPreview() const;
    int32 renderPreview(int32 frames, float* left, float* right) const;

private:
    void* handle = nullptr;
    int32 info[9] = {};
    std::vector<char> fileData;
};

// The gap of silence behind each slice: a quarter second, truncated to whole frames.
int64 sliceGap(int32 sampleRate);
// The preview length in frames of a loop: ticks x (60 / (tempo / 1000)) / 15360 x rate, truncated; 0 without
// a tempo.
int64 previewLength(int32 ticks, int32 tempo, int32 sampleRate);

} // namespace REX2Library
} // namespace Korvane
