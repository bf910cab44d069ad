// Writes the seeds of the streamer fuzz target: a plan of steps and the bytes the streamer's own writers
// produce for them. Not part of the build; see README.md beside it for the command.
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/fmemorystream.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

using Bytes = std::vector<uint8_t>;

// Step bytes of the target: the kind in bits 0-4, big-endian in bit 5, a size choice in bits 6-7.
uint8_t step(int kind, bool bigEndian = false, int choice = 0) {
    return static_cast<uint8_t>(kind | (bigEndian ? 0x20 : 0) | (choice << 6));
}

void save(const std::string& folder, const std::string& name, const Bytes& plan, const FMemoryStream& data) {
    Bytes bytes{static_cast<uint8_t>(plan.size())};
    bytes.insert(bytes.end(), plan.begin(), plan.end());
    if (data.getData()) bytes.insert(bytes.end(), data.getData(), data.getData() + data.getSize());
    std::ofstream out(folder + "/streamer/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    {
        // Every single value, little-endian, then big-endian.
        Bytes plan;
        FMemoryStream data;
        for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
            const bool big = order == FStreamer::kBigEndian;
            data.byteOrder = order;
            data.writeChar8('k');
            plan.push_back(step(0, big));
            data.writeUChar8(0xE9);
            plan.push_back(step(1, big));
            data.writeChar16(u'\u00FC');
            plan.push_back(step(2, big));
            data.writeInt16(-2);
            plan.push_back(step(3, big));
            data.writeInt16u(65000);
            plan.push_back(step(4, big));
            data.writeInt32(-123456);
            plan.push_back(step(5, big));
            data.writeInt32u(4000000000u);
            plan.push_back(step(6, big));
            data.writeInt64(-1234567890123ll);
            plan.push_back(step(7, big));
            data.writeInt64u(18000000000000000000ull);
            plan.push_back(step(8, big));
            data.writeFloat(0.15625f);
            plan.push_back(step(9, big));
            data.writeDouble(-44100.5);
            plan.push_back(step(10, big));
            data.writeBool(true);
            plan.push_back(step(11, big));
        }
        save(folder, "values", plan, data);
    }
    {
        // Arrays of each type, counts from the size choice.
        Bytes plan;
        FMemoryStream data;
        const int16 a16[4] = {1, -2, 3, -4};
        const int32 a32[4] = {100000, -5, 7, 9};
        const int64 a64[4] = {1ll << 40, -1, 0, 3};
        const float af[4] = {0.5f, -1.25f, 3.0f, 1e-3f};
        const double ad[3] = {1.5, -2.25, 1e300};
        data.writeInt16Array(a16, 4);
        plan.push_back(step(12, false, 1));
        data.writeInt32Array(a32, 4);
        plan.push_back(step(14, false, 1));
        data.byteOrder = FStreamer::kBigEndian;
        data.writeInt64Array(a64, 4);
        plan.push_back(step(16, true, 1));
        data.writeFloatArray(af, 4);
        plan.push_back(step(18, true, 1));
        data.writeDoubleArray(ad, 3);
        plan.push_back(step(19, true, 1));
        save(folder, "arrays", plan, data);
    }
    {
        // Texts: a line with CR LF, a bare LF line, counted texts, marked texts (ANSI and UTF-8).
        Bytes plan;
        FMemoryStream data;
        data.writeText8("first line\r\n", false);
        plan.push_back(step(20, false, 3));
        data.writeText8("bare\n", false);
        plan.push_back(step(20, false, 2));
        data.writeText8("zero ended", true);
        plan.push_back(step(20, false, 3));
        data.writeCountedText8("Kick 01.wav");
        plan.push_back(step(21));
        data.byteOrder = FStreamer::kBigEndian;
        data.writeCountedText8("big-endian count");
        plan.push_back(step(21, true));
        data.writeMarkedText(u"plain");
        plan.push_back(step(22, false, 3));
        data.writeMarkedText(u"Gr\u00FC\u00DFe \u266B \U0001D11E");
        plan.push_back(step(22, false, 3));
        data.writeMarkedText(u"cut short");
        plan.push_back(step(22, false, 1));
        save(folder, "texts", plan, data);
    }
    {
        // Chunks: a chunk with a size field, skipped bytes, and what follows.
        Bytes plan;
        FMemoryStream data;
        ChunkSizeField field(&data);
        field.startWriting();
        data.writeInt16(7);
        data.writeCountedText8("inside the chunk");
        field.finishWriting();
        plan.push_back(step(24));
        data.writeZeros(5);
        plan.push_back(step(23, false, 1));
        data.writeInt32(42);
        plan.push_back(step(5));
        save(folder, "chunks", plan, data);
    }
    return 0;
}
