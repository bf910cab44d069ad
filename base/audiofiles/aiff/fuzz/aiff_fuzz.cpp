// AIFF and AIFC files as they arrive from a user: the bytes go through the AIFF handler's header reader over
// a buffered stream, as the audio file reads a header. A header the reader accepts keeps its promises (a
// known frame format, no more channels than any output plays, a data offset within the bytes) and survives
// our own writer: the format, the frames and the loops, written into a new file and read back, are the same.
#include "base/audiofiles/aiff/aifffilehandler.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/slices/paudioslices.h"
#include "base/audiofiles/tests/parsedaudiofile.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/streams/fbufferedstream.h"

#include <algorithm>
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

// An audio file without path whose header was read from the bytes by the AIFF handler.
using ReadAiff = AudioFileTests::ParsedAudioFile<AIFFFileHandler>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAiff aiff(bytes);
    if (!aiff.ok) return 0;

    const int64 channels = aiff.number(Keys::kChannels);
    const int64 sampleSize = aiff.number(Keys::kSampleSize);
    const int64 frameSize = aiff.number(Keys::kFrameSize);
    const int64 format = aiff.number(Keys::kSampleFormat);
    check(channels >= 1 && channels <= AudioFile::kMaxChannels);
    check(sampleSize == 8 || sampleSize == 16 || sampleSize == 24 || sampleSize == 32);
    check(frameSize == channels * (sampleSize / 8));
    check(format == 1 || (format == 2 && sampleSize == 32));
    const int64 dataOffset = aiff.handler->getDataOffset();
    check(dataOffset >= 0 && dataOffset <= static_cast<int64>(size));
    const int64 available = (static_cast<int64>(size) - dataOffset) / frameSize;
    int64 frames = aiff.number(Keys::kFrameCount);
    check(frames >= 0);
    // The header's count stands when not one whole frame is there; otherwise the frames lie within the bytes.
    if (available > 0) check(frames <= available);
    frames = std::min(frames, available);
    // Big-endian 32-bit floats are what this writer writes for floating point; integer frames of either order
    // are written back as they are, and only the big-endian ones compared.
    const bool bigEndian = aiff.number(Keys::kByteOrder) == 1;
    const std::string frameBytes =
        bytes.substr(static_cast<size_t>(dataOffset), static_cast<size_t>(frames * frameSize));

    // Written again by our writer: a new header, the frames behind it, the header updated.
    FMemoryStream written;
    {
        AudioFile copy;
        auto* writer = new AIFFFileHandler(&copy);
        copy.setHandler(writer);
        copy.setState(AudioFile::kHeaderLoaded, true);
        KrMedia::PAttributes& set = copy.attributeSet();
        set.setInt(Keys::kChannels, channels, 2);
        set.setInt(Keys::kSampleSize, sampleSize, 2);
        set.setInt(Keys::kSampleFormat, format, 1);
        double rate = 0;
        aiff.set().getFloat(Keys::kSampleRate, rate);
        set.setFloat(Keys::kSampleRate, rate, 2);
        set.setInt(Keys::kFrameCount, 0, 2);
        // The slice table goes along with its tempo and pulses-per-quarter base.
        if (IPtr<PAudioSlices> slices(PAudioSlices::fromAttributes(aiff.set()), false); slices)
            check(slices->toAttributes(set) == slices->countSlices());
        const std::vector<int64> loops = aiff.loops();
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
    ReadAiff back(rewritten);
    check(back.ok);
    check(back.number(Keys::kChannels) == channels);
    check(back.number(Keys::kSampleSize) == sampleSize);
    check(back.number(Keys::kSampleFormat) == format);
    check(back.number(Keys::kFrameCount) == frames);
    double rate = 0, backRate = 0;
    aiff.set().getFloat(Keys::kSampleRate, rate);
    back.set().getFloat(Keys::kSampleRate, backRate);
    check(rate == backRate);
    const int64 backOffset = back.handler->getDataOffset();
    check(backOffset >= 0 && backOffset + frames * frameSize <= static_cast<int64>(rewritten.size()));
    if (bigEndian) check(rewritten.compare(static_cast<size_t>(backOffset), frameBytes.size(), frameBytes) == 0);
    // Loops whose positions fit the marker fields come back the same.
    std::vector<int64> loops = aiff.loops();
    bool fits = loops.size() <= 4;
    // Two loops at the same positions are one loop with its release repeating it.
    if (loops.size() == 4 && loops[0] == loops[2] && loops[1] == loops[3]) loops.resize(2);
    for (int64 value : loops)
        fits = fits && value >= 0 && value <= 0xFFFFFFFFll;
    if (fits) check(back.loops() == loops);
    // A slice table read comes back slice for slice; tempo and base as far as their rounding keeps them.
    IPtr<PAudioSlices> slices(PAudioSlices::fromAttributes(aiff.set()), false);
    IPtr<PAudioSlices> backSlices(PAudioSlices::fromAttributes(back.set()), false);
    check(!slices == !backSlices);
    if (slices) {
        check(back.number(AiffKeys::kChunkREX) == 1);
        check(slices->countSlices() == backSlices->countSlices());
        for (int32 i = 0; i < slices->countSlices(); ++i)
            check(slices->getSlice(i) == backSlices->getSlice(i));
        if (slices->getTempo() >= 0) check(slices->getTempo() == backSlices->getTempo());
        if (slices->getPPQBase() >= 0) check(slices->getPPQBase() == backSlices->getPPQBase());
    }
    return 0;
}
