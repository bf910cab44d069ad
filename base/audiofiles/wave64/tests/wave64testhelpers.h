// Building Wave64 files byte by byte, and audio files with the Wave64 handler over memory.
#pragma once

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/audiofiles/wave64/wave64filehandler.h"
#include "base/core/streams/fmemorystream.h"
#include "base/os/tests/programs.h"

#include <string>
#include <vector>

namespace Korvane::Wave64Tests {

namespace Keys = AudioFileKeys;

inline std::string le(uint64 value, int32 bytes) {
    std::string out;
    for (int32 i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}
inline uint64 get(const std::string& bytes, size_t at, int32 count) {
    uint64 value = 0;
    for (int32 i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}
inline std::string idBytes(const FUID& id) {
    return std::string(id.toTUID(), 16);
}
// A chunk: identifier, 64-bit size counting the header, payload, zeros to the next multiple of 8.
inline std::string chunk(const FUID& id, const std::string& payload, int64 sizeField = -1) {
    std::string out =
        idBytes(id) + le(sizeField < 0 ? payload.size() + 24 : static_cast<uint64>(sizeField), 8) + payload;
    while (out.size() % 8)
        out.push_back('\0');
    return out;
}
inline std::string riff(const std::string& body) {
    return idBytes(Wave64Ids::kRiff) + le(body.size() + 40, 8) + idBytes(Wave64Ids::kWave) + body;
}
inline std::string fmtPayload(uint16 tag, uint16 channels, uint32 rate, uint16 bits,
                              const std::string& extension = "") {
    const uint16 align = static_cast<uint16>(channels * ((bits + 7) / 8));
    std::string out = le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
    if (tag != 1) out += le(extension.size(), 2) + extension;
    return out;
}
inline std::string extensible(uint16 bits, uint32 mask, const FUID& subFormat) {
    return le(bits, 2) + le(mask, 4) + idBytes(subFormat);
}

// An audio file with the Wave64 handler; the header parsed from bytes, or written by the handler.
struct MemoryWave64 {
    AudioFile file;
    Wave64FileHandler* handler = nullptr;
    FMemoryStream stream;
    bool ok = false;

    MemoryWave64() {
        handler = new Wave64FileHandler(&file);
        file.setHandler(handler);
    }
    explicit MemoryWave64(const std::string& bytes) : MemoryWave64() {
        file.setState(AudioFile::kLoading, true);
        std::string copy = bytes;
        FMemoryStream in(copy.data(), static_cast<int64>(copy.size()));
        ok = handler->parseHeader(&in);
        file.setState(AudioFile::kLoading, false);
        file.setState(AudioFile::kHeaderLoaded, true);
    }
    KrMedia::PAttributes& set() { return file.attributeSet(); }
    int64 intValue(const char8* key, int64 fallback = -999) {
        int64 value = 0;
        return set().getInt(key, value) ? value : fallback;
    }
    void format(int32 channels, int32 bits, double rate, int32 sampleFormat) {
        file.setState(AudioFile::kHeaderLoaded, true);
        set().setInt(Keys::kChannels, channels, 2);
        set().setInt(Keys::kSampleSize, bits, 2);
        set().setFloat(Keys::kSampleRate, rate, 2);
        set().setInt(Keys::kSampleFormat, sampleFormat, 1);
        set().setInt(Keys::kFrameSize, channels * (bits / 8), 1);
        set().setInt(Keys::kFrameCount, 0, 2);
    }
    // A new header, the frames behind it, the header updated in place; the bytes.
    std::string write(const std::string& frames, int64 frameCount) {
        handler->writeHeader(&stream);
        stream.seek(0, FStreamer::kSeekEnd);
        stream.writeRaw(frames.data(), static_cast<int64>(frames.size()));
        set().setInt(Keys::kFrameCount, frameCount, 2);
        handler->rewriteHeader(&stream);
        return bytes();
    }
    std::string bytes() { return std::string(reinterpret_cast<char*>(stream.getData()), stream.getSize()); }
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

using AudioFileTestSupport::nativePath;
using AudioFileTestSupport::readFile;
using AudioFileTestSupport::TemporaryFolder;
using AudioFileTestSupport::writeFile;
using TestSupport::hasProgram;
using TestSupport::run;

} // namespace Korvane::Wave64Tests
