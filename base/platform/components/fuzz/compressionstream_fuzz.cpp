// Compressed streams as they arrive in archives and presets: the bytes, as one stream of the zlib engine,
// are read back through a decompressing compression stream (in reads and forward seeks of varying sizes
// that the first byte chooses, up to a bound). Promises: a read never answers more than was asked, damaged
// or cut-off data ends in a failure (-1), never in an end, the position counts exactly the bytes delivered, a seek back
// to the start reads the same bytes again; and our writer round-trips: what was decompressed, and the input itself,
// compressed with compressStream and read back are the same bytes, and zlib itself inflates our output to them.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/compression/zlibengine.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 1 << 16;
// Decompressed bytes read from one input at most: a small input can inflate a thousandfold.
constexpr int64 kMaxOutput = 1 << 20;

void check(bool promise) {
    if (!promise) std::abort();
}

IPtr<FMemoryStream> memoryWith(const std::string& bytes) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    if (!bytes.empty())
        check(stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size())) == static_cast<int64>(bytes.size()));
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

std::string contents(FMemoryStream& stream) {
    if (!stream.getData()) return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

// Reads the decompressed bytes in steps of the given sizes, up to the bound.
std::string readAll(FCompressionStream& stream, uint8 pattern, bool& ended) {
    std::string out;
    char block[4096];
    ended = false;
    for (uint32 turn = 0; static_cast<int64>(out.size()) < kMaxOutput; ++turn) {
        const int64 want = 1 + ((pattern + turn * 37) % sizeof block);
        const int64 got = stream.readRaw(block, want);
        check(got >= -1 && got <= want);
        if (got < 0) {
            // Damaged or cut-off data: a failure, never an end, and it stays one.
            check(stream.hasFailed() && stream.readRaw(block, 1) == -1);
            check(stream.tell() == static_cast<int64>(out.size()));
            break;
        }
        if (got == 0) {
            check(!stream.hasFailed());
            ended = true;
            break;
        }
        out.append(block, static_cast<size_t>(got));
        check(stream.tell() == static_cast<int64>(out.size()));
    }
    return out;
}

// Our writer's form of the bytes, and what reading it back gives.
void roundTrip(const std::string& bytes, ZLib::ZLibEngine* engine, float level) {
    IPtr<FMemoryStream> source = memoryWith(bytes);
    IPtr<FMemoryStream> compressed(new FMemoryStream, false);
    check(FCompressionStream::compressStream(source, compressed, engine, level));
    const std::string packed = contents(*compressed);

    IPtr<FMemoryStream> packedSource = memoryWith(packed);
    IPtr<FMemoryStream> unpacked(new FMemoryStream, false);
    check(FCompressionStream::decompressStream(packedSource, unpacked, engine));
    check(contents(*unpacked) == bytes);

    // A peer reads it too: one zlib stream, nothing before or after it.
    std::string inflated(bytes.size() + 1, '\0');
    uLongf length = static_cast<uLongf>(inflated.size());
    check(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
                     static_cast<uLong>(packed.size())) == Z_OK);
    check(length == bytes.size() && inflated.compare(0, length, bytes) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZLib::ZLibEngine::registerEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const uint8 pattern = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    IPtr<ZLib::ZLibEngine> engine(new ZLib::ZLibEngine, false);

    std::string decompressed;
    bool ended = false;
    {
        IPtr<FMemoryStream> source = memoryWith(input);
        IPtr<FCompressionStream> stream(new FCompressionStream(source, engine), false);
        const int64 expected = (pattern & 1) ? static_cast<int64>(input.size()) * 4 : -1;
        if (stream->openDecompression(expected)) {
            decompressed = readAll(*stream, pattern, ended);
            // Back to the start: the same bytes again, after a forward seek that skips some of them.
            if (!decompressed.empty()) {
                check(stream->seek(0, FStreamer::kSeekSet) == 0);
                const int64 skip = pattern % (static_cast<int64>(decompressed.size()) + 1);
                check(stream->seek(skip, FStreamer::kSeekSet) == skip);
                check(stream->tell() == skip);
                std::string rest(decompressed.size() - static_cast<size_t>(skip), '\0');
                int64 got = 0;
                while (got < static_cast<int64>(rest.size())) {
                    const int64 step = stream->readRaw(rest.data() + got, static_cast<int64>(rest.size()) - got);
                    check(step > 0);
                    got += step;
                }
                check(rest == decompressed.substr(static_cast<size_t>(skip)));
            }
        }
    }

    const float level = static_cast<float>(pattern >> 4) / 15.0f;
    if (ended) roundTrip(decompressed, engine, level);
    roundTrip(input, engine, level);
    return 0;
}
