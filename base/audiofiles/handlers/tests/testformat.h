// A small audio format for the tests of the audio file and its handler base:
//   "AFT1", uint16 channels, uint16 bits, uint32 rate, uint32 frames, uint8 flags, then frames.
// Flag 1 asks the handler to repair the header while reading (it then clears the flag when rewriting);
// flag 2 makes the handler answer isSupported false.
#pragma once

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace Korvane::AudioFileTests {

constexpr int32 kHeaderSize = 17;

struct Header {
    uint16 channels = 2;
    uint16 bits = 24;
    uint32 rate = 48000;
    uint32 frames = 1000;
    uint8 flags = 0;
};

inline std::string encode(const Header& h) {
    std::string bytes = "AFT1";
    auto put = [&](uint32 value, int count) {
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(h.channels, 2);
    put(h.bits, 2);
    put(h.rate, 4);
    put(h.frames, 4);
    put(h.flags, 1);
    return bytes;
}

// Counters and switches shared by every test handler.
struct HandlerLog {
    std::atomic<int> parses{0};
    std::atomic<int> rewrites{0};
    bool failWrites = false;
    bool failRewrites = false;
    float oldRate = 0, newRate = 0;
};
inline HandlerLog& log() {
    static HandlerLog instance;
    return instance;
}

class TestHandler : public AudioFileHandler {
public:
    explicit TestHandler(AudioFile* file) : AudioFileHandler(file) {}

    bool parseHeader(FStream* stream) override {
        ++log().parses;
        uint8 bytes[kHeaderSize] = {};
        if (stream->readRaw(bytes, kHeaderSize) != kHeaderSize || std::string(bytes, bytes + 4) != "AFT1") return false;
        auto get = [&](int at, int count) {
            uint32 value = 0;
            for (int i = 0; i < count; ++i)
                value |= static_cast<uint32>(bytes[at + i]) << (8 * i);
            return value;
        };
        KrMedia::PAttributes& set = getFile()->attributeSet();
        set.setInt(AudioFileKeys::kChannels, get(4, 2), 2);
        set.setInt(AudioFileKeys::kSampleSize, get(6, 2), 2);
        set.setFloat(AudioFileKeys::kSampleRate, get(8, 4), 2);
        set.setInt(AudioFileKeys::kFrameCount, get(12, 4), 2);
        flags = bytes[16];
        if (flags & 1) getFile()->setState(AudioFile::kModified, true); // a repaired header
        AudioFile::convertOriginSamples(set);
        return true;
    }
    bool canSave() override { return true; }
    bool writeHeader(FStream* stream) override {
        if (log().failWrites) return false;
        std::string bytes = encode(headerFromFile());
        return stream->writeRaw(bytes.data(), kHeaderSize) == kHeaderSize;
    }
    bool rewriteHeader(FStream* stream) override {
        ++log().rewrites;
        if (log().failRewrites) return false;
        stream->seek(0, FStreamer::kSeekSet);
        std::string bytes = encode(headerFromFile());
        return stream->writeRaw(bytes.data(), kHeaderSize) == kHeaderSize;
    }
    bool isSupported() override { return (flags & 2) == 0; }
    int64 getDataOffset() override { return kHeaderSize; }
    void sampleRateChanged(float oldRate, float newRate) override {
        log().oldRate = oldRate;
        log().newRate = newRate;
    }
    int64 getMaxFrameCount() override { return 0x7FFFFFFF; }

    Header headerFromFile() {
        AudioFile* f = getFile();
        Header h;
        h.channels = static_cast<uint16>(f->getChannelCount());
        h.bits = static_cast<uint16>(f->getSampleSize());
        h.rate = static_cast<uint32>(f->getSampleRate());
        h.frames = static_cast<uint32>(f->getFrameCount());
        h.flags = 0;
        return h;
    }

    uint8 flags = 0;
};

inline AudioFileHandler* createTestHandler(AudioFile* file) {
    return new TestHandler(file);
}

// The test type ".aft", registered once as writable and importable; content starting with "AFT1" is
// recognised as this type.
inline const FFileType& testType() {
    static FFileType* type = [] {
        auto* made = new FFileType("Test Audio File", "AFT1", "aft", "aft", "audio/x-aft");
        AudioFileHandler::registerHandler(made, &createTestHandler, nullptr,
                                          AudioFileHandler::kImportable | AudioFileHandler::kWritable);
        FFileType::addDetector([](const uint8* bytes, int32 count) -> const FFileType* {
            return count >= 4 && std::string(bytes, bytes + 4) == "AFT1" ? type : nullptr;
        });
        return made;
    }();
    return *type;
}

using AudioFileTestSupport::nativePath;
using AudioFileTestSupport::readFile;
using AudioFileTestSupport::TemporaryFolder;
using AudioFileTestSupport::writeFile;

} // namespace Korvane::AudioFileTests
