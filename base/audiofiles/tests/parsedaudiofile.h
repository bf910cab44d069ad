// An audio file whose header one handler parsed from bytes in memory, as the audio file model loads it,
// with its attributes and loops at hand: what the fuzz targets of the file handlers start from.
#pragma once

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/streams/fbufferedstream.h"

#include <string>
#include <vector>

namespace Korvane::AudioFileTests {

template <class Handler> struct ParsedAudioFile {
    AudioFile file;
    Handler* handler = nullptr;
    bool ok = false;

    explicit ParsedAudioFile(std::string& bytes) {
        handler = new Handler(&file);
        file.setHandler(handler);
        file.setState(AudioFile::kLoading, true);
        {
            FMemoryStream memory(bytes.data(), static_cast<int64>(bytes.size()));
            FBufferedStream buffered(&memory, 1024);
            ok = handler->parseHeader(&buffered);
        }
        file.setState(AudioFile::kLoading, false);
        // As the audio file marks a header it has read: nothing is read again.
        file.setState(ok ? AudioFile::kHeaderLoaded : AudioFile::kHeaderRejected, true);
    }
    const KrMedia::PAttributes& set() const { return file.attributeSet(); }
    int64 number(const char8* key, int64 fallback = -1) const {
        int64 value = 0;
        if (set().getInt(key, value)) return value;
        double real = 0;
        return set().getFloat(key, real) ? static_cast<int64>(real) : fallback;
    }
    std::u16string text(const char8* key) const {
        const char16* value = set().getString16(key);
        return value ? std::u16string(value) : std::u16string();
    }
    // Start and end of every loop the file holds, in order.
    std::vector<int64> loops() {
        std::vector<int64> all;
        int64 start = 0, end = 0;
        for (int32 i = 0; file.getLoop(i, start, end); ++i) {
            all.push_back(start);
            all.push_back(end);
        }
        return all;
    }
};

} // namespace Korvane::AudioFileTests
