// Building AIFF files byte by byte, and audio files with the AIFF handler over memory or a path.
#pragma once

#include "base/audiofiles/aiff/aifffilehandler.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/core/streams/fmemorystream.h"
#include "base/os/tests/programs.h"

#include <string>
#include <vector>

namespace Korvane::AiffTests {

namespace Keys = AudioFileKeys;

inline std::string be16(uint32 value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string be32(uint32 value) {
    return be16(value >> 16) + be16(value & 0xFFFF);
}
inline uint32 get32(const std::string& bytes, size_t at) {
    uint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8>(bytes.at(at + i));
    return value;
}

// A chunk with its pad byte after an odd payload unless asked otherwise.
inline std::string chunk(const std::string& id, const std::string& payload, bool pad = true) {
    std::string out = id + be32(static_cast<uint32>(payload.size())) + payload;
    if (pad && (payload.size() & 1)) out += '\0';
    return out;
}
inline std::string form(const std::string& body, const std::string& type = "AIFF") {
    return "FORM" + be32(static_cast<uint32>(body.size() + 4)) + type + body;
}
inline std::string extended(double value) {
    uint8 bytes[10];
    doubleToExtended(value, bytes);
    return std::string(reinterpret_cast<char*>(bytes), 10);
}
inline std::string comm(uint16 channels, uint32 frames, uint16 bits, double rate, const std::string& aifc = "") {
    return chunk("COMM", be16(channels) + be32(frames) + be16(bits) + extended(rate) + aifc);
}
inline std::string ssnd(const std::string& frames) {
    return chunk("SSND", be32(0) + be32(0) + frames);
}
inline std::string marker(int16 id, uint32 position, const std::string& name) {
    std::string out = be16(static_cast<uint16>(id)) + be32(position) + static_cast<char>(name.size()) + name;
    if (!(name.size() & 1)) out += '\0';
    return out;
}

// An audio file with the AIFF handler; the header parsed from bytes, or written by the handler.
struct MemoryAiff {
    AudioFile file;
    AIFFFileHandler* handler = nullptr;
    FMemoryStream stream;
    bool ok = false;

    MemoryAiff() {
        handler = new AIFFFileHandler(&file);
        file.setHandler(handler);
    }
    explicit MemoryAiff(const std::string& bytes) : MemoryAiff() { parse(bytes); }
    bool parse(const std::string& bytes) {
        file.setState(AudioFile::kLoading, true);
        std::string copy = bytes;
        FMemoryStream in(copy.data(), static_cast<int64>(copy.size()));
        ok = handler->parseHeader(&in);
        file.setState(AudioFile::kLoading, false);
        file.setState(AudioFile::kHeaderLoaded, true);
        return ok;
    }
    KrMedia::PAttributes& set() { return file.attributeSet(); }
    int64 intValue(const char8* key, int64 fallback = -999) {
        int64 value = 0;
        return set().getInt(key, value) ? value : fallback;
    }
    double floatValue(const char8* key, double fallback = -999) {
        double value = 0;
        return set().getFloat(key, value) ? value : fallback;
    }
    // Sets up a new file's format.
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

} // namespace Korvane::AiffTests
