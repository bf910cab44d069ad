// Wave files as they arrive from a user: the bytes go through the wave handler's header reader over a buffered
// stream, as the audio file reads a header. A header the reader accepts keeps its promises (a known frame
// format, no more channels than any output plays, frames that lie within the bytes there are) and survives
// our own writer: the format, the frames, the loops and the instrument and broadcast facts, written into a
// new file and read back, are the same.
#include "base/audiofiles/bext/abroadcastchunkhandler.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/speakers/aspeakerarrangement.h"
#include "base/audiofiles/tests/parsedaudiofile.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/streams/fbufferedstream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

namespace Keys = AudioFileKeys;

// Larger inputs show nothing a smaller one cannot, and would slow every run.
constexpr size_t kMaxInput = 1 << 20;

void check(bool promise) {
    if (!promise) std::abort();
}

// An audio file without path whose header was read from the bytes by the wave handler.
// The wave handler reports its loops itself.
struct ReadWave : AudioFileTests::ParsedAudioFile<WaveFileHandler> {
    using ParsedAudioFile::ParsedAudioFile;
    std::vector<int64> loops() {
        std::vector<int64> all;
        for (int32 i = 0; i < handler->getLoopCount(); ++i) {
            int64 start = 0, end = 0;
            handler->getLoop(i, start, end);
            all.push_back(start);
            all.push_back(end);
        }
        return all;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadWave wave(bytes);
    if (!wave.ok) return 0;

    // What an accepted header promises.
    const int64 channels = wave.number(Keys::kChannels);
    const int64 sampleSize = wave.number(Keys::kSampleSize);
    const int64 frameSize = wave.number(Keys::kFrameSize);
    const int64 frames = wave.number(Keys::kFrameCount);
    const int64 rate = wave.number(Keys::kSampleRate);
    check(channels >= 1 && channels <= AudioFile::kMaxChannels);
    check(sampleSize == 8 || sampleSize == 16 || sampleSize == 24 || sampleSize == 32);
    check(frameSize == channels * (sampleSize / 8));
    check(rate > 0);
    const int64 dataOffset = wave.handler->getDataOffset();
    check(frames >= 0 && dataOffset >= 0 && dataOffset <= static_cast<int64>(size));
    check(frames <= (static_cast<int64>(size) - dataOffset) / frameSize);
    const std::string frameBytes =
        bytes.substr(static_cast<size_t>(dataOffset), static_cast<size_t>(frames * frameSize));
    ASpeakerArrangement speakers;
    wave.file.getSpeakerArrangement(speakers);
    check(speakers.speakerCount() == channels);

    // Written again by our writer: a new header, the frames behind it, the header updated.
    FMemoryStream written;
    {
        AudioFile copy;
        auto* writer = new WaveFileHandler(&copy);
        copy.setHandler(writer);
        copy.copyFormatFrom(&wave.file, true);
        copy.setState(AudioFile::kHeaderLoaded, true);
        check(writer->writeHeader(&written));
        written.seek(0, FStreamer::kSeekEnd);
        check(written.writeRaw(frameBytes.data(), static_cast<int64>(frameBytes.size())) ==
              static_cast<int64>(frameBytes.size()));
        check(writer->rewriteHeader(&written));
    }
    std::string rewritten(reinterpret_cast<const char*>(written.getData()), static_cast<size_t>(written.getSize()));
    ReadWave back(rewritten);
    check(back.ok);

    // The same format and frames.
    check(back.number(Keys::kChannels) == channels);
    check(back.number(Keys::kSampleSize) == sampleSize);
    check(back.number(Keys::kSampleRate) == rate);
    check(back.number(Keys::kFrameCount) == frames);
    // Integer samples stay integer and floating-point samples floating point.
    const int64 format = wave.number(Keys::kSampleFormat);
    check(back.number(Keys::kSampleFormat) == format);
    const int64 backOffset = back.handler->getDataOffset();
    check(backOffset >= 0 && backOffset + frames * frameSize <= static_cast<int64>(rewritten.size()));
    check(rewritten.compare(static_cast<size_t>(backOffset), frameBytes.size(), frameBytes) == 0);
    ASpeakerArrangement backSpeakers;
    back.file.getSpeakerArrangement(backSpeakers);
    check(backSpeakers.speakerCount() == channels);

    // The loops and the instrument facts.
    check(back.loops() == wave.loops());
    const int64 rootKey = wave.number(WaveKeys::kRootKey);
    if (rootKey >= 0 && rootKey <= 127) check(back.number(WaveKeys::kRootKey) == rootKey);
    for (const char8* key : {WaveKeys::kDetune, WaveKeys::kLevel, WaveKeys::kLowKey, WaveKeys::kHighKey,
                             WaveKeys::kLowVelocity, WaveKeys::kHighVelocity})
        check(back.number(key, -999) == wave.number(key, -999));

    // The broadcast chunk and its texts.
    check((back.number(Keys::kChunkBroadcast, 0) != 0) == (wave.number(Keys::kChunkBroadcast, 0) != 0));
    if (wave.number(Keys::kChunkBroadcast, 0) != 0) {
        check(back.text(Keys::kBWFCodingHistory) == wave.text(Keys::kBWFCodingHistory));
        for (const char8* key : {Keys::kBWFDescription, Keys::kAuthor, Keys::kBWFOrigRef}) {
            // Texts that fit their field whatever their UTF-8 form.
            const std::u16string text = wave.text(key);
            if (text.size() * 3 < ABroadcastChunkHandler::kOriginatorSize) check(back.text(key) == text);
        }
    }
    return 0;
}
