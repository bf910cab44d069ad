// Wave64 files as they arrive from a user: the bytes go through the Wave64 handler's header reader over a
// buffered stream, as the audio file reads a header. A header the reader accepts keeps its promises (a
// known frame format, no more channels than any output plays, frames within the bytes there are) and
// survives our own writer: the format, the frames and the loops, written into a new file and read back,
// are the same.
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/tests/parsedaudiofile.h"
#include "base/audiofiles/wave64/wave64filehandler.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/streams/fbufferedstream.h"

#include <cstdint>
#include <cstdlib>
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

using ReadWave64 = AudioFileTests::ParsedAudioFile<Wave64FileHandler>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadWave64 wave(bytes);
    if (!wave.ok) return 0;

    const int64 channels = wave.number(Keys::kChannels);
    const int64 sampleSize = wave.number(Keys::kSampleSize);
    const int64 frameSize = wave.number(Keys::kFrameSize);
    const int64 format = wave.number(Keys::kSampleFormat);
    const int64 frames = wave.number(Keys::kFrameCount);
    check(channels >= 1 && channels <= AudioFile::kMaxChannels);
    check(sampleSize == 8 || sampleSize == 16 || sampleSize == 24 || sampleSize == 32);
    check(frameSize == channels * (sampleSize / 8));
    check(format == (sampleSize == 8 ? 0 : format) && format >= 0 && format <= 2);
    const int64 dataOffset = wave.handler->getDataOffset();
    check(frames >= 0 && dataOffset >= 0 && dataOffset <= static_cast<int64>(size));
    check(frames <= (static_cast<int64>(size) - dataOffset) / frameSize);
    const std::string frameBytes =
        bytes.substr(static_cast<size_t>(dataOffset), static_cast<size_t>(frames * frameSize));

    // Written again by our writer: a new header, the frames behind it, the header updated.
    FMemoryStream written;
    const std::vector<int64> loops = wave.loops();
    {
        AudioFile copy;
        auto* writer = new Wave64FileHandler(&copy);
        copy.setHandler(writer);
        copy.setState(AudioFile::kHeaderLoaded, true);
        KrMedia::PAttributes& set = copy.attributeSet();
        set.setInt(Keys::kChannels, channels, 2);
        set.setInt(Keys::kSampleSize, sampleSize, 2);
        set.setInt(Keys::kSampleFormat, format, 1);
        double rate = 0;
        wave.set().getFloat(Keys::kSampleRate, rate);
        set.setFloat(Keys::kSampleRate, rate, 2);
        set.setInt(Keys::kFrameCount, 0, 2);
        copy.setLoopCapacity(static_cast<int16>(loops.size() / 2));
        for (size_t i = 0; i + 1 < loops.size(); i += 2)
            copy.addLoop(loops[i], loops[i + 1]);
        check(writer->writeHeader(&written));
        written.seek(0, FStreamer::kSeekEnd);
        check(written.writeRaw(frameBytes.data(), static_cast<int64>(frameBytes.size())) ==
              static_cast<int64>(frameBytes.size()));
        set.setInt(Keys::kFrameCount, frames, 2);
        check(writer->rewriteHeader(&written));
    }
    std::string rewritten(reinterpret_cast<const char*>(written.getData()), static_cast<size_t>(written.getSize()));
    ReadWave64 back(rewritten);
    check(back.ok);
    check(back.number(Keys::kChannels) == channels);
    check(back.number(Keys::kSampleSize) == sampleSize);
    check(back.number(Keys::kSampleFormat) == format);
    check(back.number(Keys::kFrameCount) == frames);
    check(back.number(Keys::kSampleRate) == wave.number(Keys::kSampleRate));
    const int64 backOffset = back.handler->getDataOffset();
    check(backOffset >= 0 && backOffset + frames * frameSize <= static_cast<int64>(rewritten.size()));
    check(rewritten.compare(static_cast<size_t>(backOffset), frameBytes.size(), frameBytes) == 0);
    check(back.loops() == loops);
    return 0;
}
