// Building wave files byte by byte, temporary folders, and running the independent audio tools.
#pragma once

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"
#include "base/os/tests/programs.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Korvane::WaveTests {

inline std::string u16le(uint32 value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline std::string u32le(uint32 value) {
    return u16le(value & 0xFFFF) + u16le(value >> 16);
}
inline uint32 get32(const std::string& bytes, size_t at) {
    uint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32>(static_cast<uint8>(bytes.at(at + i))) << (8 * i);
    return value;
}
inline uint16 get16(const std::string& bytes, size_t at) {
    return static_cast<uint16>(static_cast<uint8>(bytes.at(at)) | (static_cast<uint8>(bytes.at(at + 1)) << 8));
}

// A chunk: id, size field (the payload's length unless given), payload and, when asked, a pad byte after an
// odd payload.
inline std::string chunk(const std::string& id, const std::string& payload, bool pad = true, int64 sizeField = -1) {
    std::string out = id + u32le(sizeField < 0 ? static_cast<uint32>(payload.size()) : static_cast<uint32>(sizeField));
    out += payload;
    if (pad && (payload.size() & 1)) out += '\0';
    return out;
}

// The container around the chunks.
inline std::string riff(const std::string& body, const std::string& container = "RIFF", int64 sizeField = -1) {
    return container + u32le(sizeField < 0 ? static_cast<uint32>(body.size() + 4) : static_cast<uint32>(sizeField)) +
           "WAVE" + body;
}

// A format payload; bits are left out for tag 0.
inline std::string fmtPayload(uint16 tag, uint16 channels, uint32 rate, uint16 bits, const std::string& extension = "",
                              bool withExtensionSize = false) {
    uint16 align = static_cast<uint16>(channels * ((bits + 7) / 8));
    std::string out = u16le(tag) + u16le(channels) + u32le(rate) + u32le(rate * align) + u16le(align);
    if (tag != 0) out += u16le(bits);
    if (withExtensionSize || !extension.empty()) out += u16le(static_cast<uint32>(extension.size())) + extension;
    return out;
}

// The 22-byte extension of the wave-extensible format.
inline std::string extensibleExtension(uint16 bits, uint32 mask, bool isFloat) {
    std::string guid = std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    if (isFloat) guid[0] = 3;
    return u16le(bits) + u32le(mask) + guid;
}

// A plain 16-bit stereo file with the frames given as bytes.
inline std::string simpleWave(const std::string& frames, const std::string& extraChunks = "") {
    return riff(chunk("fmt ", fmtPayload(1, 2, 44100, 16)) + extraChunks + chunk("data", frames));
}

// An audio file without path, its wave handler and the result of parsing the bytes.
struct ParsedWave {
    AudioFile file;
    WaveFileHandler* handler = nullptr;
    bool ok = false;

    explicit ParsedWave(const std::string& bytes) {
        handler = new WaveFileHandler(&file);
        file.setHandler(handler);
        file.setState(AudioFile::kLoading, true);
        std::string copy = bytes;
        FMemoryStream stream(copy.data(), static_cast<int64>(copy.size()));
        ok = handler->parseHeader(&stream);
        file.setState(AudioFile::kLoading, false);
    }
    int64 intValue(const char8* key, int64 fallback = -999) {
        int64 value = 0;
        return file.attributeSet().getInt(key, value) ? value : fallback;
    }
    double floatValue(const char8* key, double fallback = -999) {
        double value = 0;
        return file.attributeSet().getFloat(key, value) ? value : fallback;
    }
    std::u16string text(const char8* key) {
        const char16* value = file.attributeSet().getString16(key);
        return value ? std::u16string(value) : std::u16string();
    }
};

using AudioFileTestSupport::nativePath;
using AudioFileTestSupport::readFile;
using AudioFileTestSupport::Ref;
using AudioFileTestSupport::TemporaryFolder;
using AudioFileTestSupport::writeFile;

using TestSupport::hasProgram;
using TestSupport::run;

} // namespace Korvane::WaveTests
