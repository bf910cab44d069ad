// Integer and float samples to 32-bit floats: the converter's forms beside libsndfile's decode of the same
// samples from a file held in memory (its virtual input), in the same run. The counters give both speeds
// and the ratio (libsndfile's time over ours: above 1 means ours is faster).
#include "base/optimaudio/conversion/intfloatconverter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

constexpr int32 kFrames = 1 << 16;
constexpr int32 kChannels = 2;
constexpr int32 kReadFrames = 4096; // libsndfile is read in blocks of this many frames

// A file in memory, read and written through libsndfile's virtual input and output.
struct MemoryFile {
    std::vector<char> bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* self) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size());
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto* f = static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : length(self);
        f->position = base + offset;
        return f->position;
    }
    static sf_count_t read(void* out, sf_count_t count, void* self) {
        auto* f = static_cast<MemoryFile*>(self);
        const sf_count_t available = length(self) - f->position;
        const sf_count_t n = count < available ? count : (available > 0 ? available : 0);
        std::memcpy(out, f->bytes.data() + f->position, static_cast<size_t>(n));
        f->position += n;
        return n;
    }
    static sf_count_t write(const void* in, sf_count_t count, void* self) {
        auto* f = static_cast<MemoryFile*>(self);
        if (f->position + count > length(self)) f->bytes.resize(static_cast<size_t>(f->position + count));
        std::memcpy(f->bytes.data() + f->position, in, static_cast<size_t>(count));
        f->position += count;
        return count;
    }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }

    static SF_VIRTUAL_IO& io() {
        static SF_VIRTUAL_IO functions = {&length, &seek, &read, &write, &tell};
        return functions;
    }
};

using OneOp = void (IntFloatConverter::*)(const void*, float*, int32, float);

struct Format {
    const char* name;
    int sndfileFormat;
    int32 bytes;
    OneOp op; // null: 32-bit integers (shift 0)
    bool bigEndian;
    bool floats;
};

const Format kFormats[] = {
    {"uint8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, &IntFloatConverter::uint8ToFloat, false, false},
    {"int8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, &IntFloatConverter::int8ToFloat, true, false},
    {"int16LE", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, &IntFloatConverter::int16LEToFloat, false, false},
    {"int16BE", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, &IntFloatConverter::int16BEToFloat, true, false},
    {"int24LE", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, &IntFloatConverter::int24LEToFloat, false, false},
    {"int24BE", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 3, &IntFloatConverter::int24BEToFloat, true, false},
    {"int32LE", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 4, nullptr, false, false},
    {"int32BE", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 4, nullptr, true, false},
    {"floatLE", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, &IntFloatConverter::floatLEToFloat, false, true},
    {"floatBE", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 4, &IntFloatConverter::floatBEToFloat, true, true},
};

// The samples of one format: raw bytes, and the same bytes as a file libsndfile made.
struct Material {
    std::vector<uint8> raw;
    MemoryFile file;
};

Material makeMaterial(const Format& f) {
    Material m;
    const size_t samples = static_cast<size_t>(kFrames) * kChannels;
    m.raw.resize(samples * f.bytes);
    uint32 state = 1;
    for (size_t i = 0; i < samples; ++i) {
        state = state * 214013u + 2531011u;
        uint8* p = m.raw.data() + i * f.bytes;
        if (f.floats) {
            float x = static_cast<float>(static_cast<int32>(state >> 8) - (1 << 23)) / 8388608.0f;
            uint32 w;
            std::memcpy(&w, &x, 4);
            if (f.bigEndian) w = __builtin_bswap32(w);
            std::memcpy(p, &w, 4);
        } else {
            for (int32 b = 0; b < f.bytes; ++b)
                p[b] = static_cast<uint8>(state >> (8 * (b % 3) + 5));
        }
    }
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = kChannels;
    info.format = f.sndfileFormat;
    SNDFILE* out = sf_open_virtual(&MemoryFile::io(), SFM_WRITE, &info, &m.file);
    if (!out || sf_write_raw(out, m.raw.data(), static_cast<sf_count_t>(m.raw.size())) !=
                    static_cast<sf_count_t>(m.raw.size())) {
        std::fprintf(stderr, "libsndfile cannot write %s: %s\n", f.name, sf_strerror(out));
        std::abort();
    }
    sf_close(out);
    m.file.position = 0;
    return m;
}

void convert(IntFloatConverter& c, const Format& f, const Material& m, float* out) {
    const int32 samples = kFrames * kChannels;
    if (f.op)
        (c.*f.op)(m.raw.data(), out, samples, 1.0f);
    else if (f.bigEndian)
        c.int32BEToFloat(m.raw.data(), out, samples, 1.0f, 0);
    else
        c.int32LEToFloat(m.raw.data(), out, samples, 1.0f, 0);
}

// libsndfile's whole decode of the file, in blocks.
void sndfileDecode(Material& m, float* out) {
    m.file.position = 0;
    SF_INFO info{};
    SNDFILE* in = sf_open_virtual(&MemoryFile::io(), SFM_READ, &info, &m.file);
    for (sf_count_t done = 0; done < kFrames;) {
        const sf_count_t got = sf_readf_float(in, out + done * kChannels, kReadFrames);
        if (got <= 0) break;
        done += got;
    }
    sf_close(in);
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_ToFloat(benchmark::State& state, const Format& f, int32 variant) {
    struct Destroy {
        void operator()(IntFloatConverter* c) const { c->destroy(); }
    };
    std::unique_ptr<IntFloatConverter, Destroy> c(makeIntFloatConverter(variant));
    if (!c) {
        state.SkipWithError("this processor cannot run the form");
        return;
    }
    Material m = makeMaterial(f);
    std::vector<float> ours(static_cast<size_t>(kFrames) * kChannels), theirs(ours.size());
    convert(*c, f, m, ours.data());
    sndfileDecode(m, theirs.data());
    if (std::memcmp(ours.data(), theirs.data(), ours.size() * 4) != 0) {
        state.SkipWithError("the decodes differ");
        return;
    }
    double ourTime = 0.0, theirTime = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        convert(*c, f, m, ours.data());
        benchmark::DoNotOptimize(ours.data());
        auto middle = std::chrono::steady_clock::now();
        sndfileDecode(m, theirs.data());
        benchmark::DoNotOptimize(theirs.data());
        auto end = std::chrono::steady_clock::now();
        ourTime += seconds(middle - start);
        theirTime += seconds(end - middle);
        state.SetIterationTime(seconds(middle - start));
    }
    const double samples = static_cast<double>(state.iterations()) * kFrames * kChannels;
    state.counters["ours_Msamples_per_s"] = samples / ourTime / 1e6;
    state.counters["sndfile_Msamples_per_s"] = samples / theirTime / 1e6;
    state.counters["ratio"] = theirTime / ourTime;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

using OutOp = float (IntFloatConverter::*)(float*, void*, int32, float, float, float, bool);

struct OutFormat {
    const char* name;
    int sndfileFormat;
    int32 bytes;
    OutOp op; // null: 32-bit integers (shift 0)
};

const OutFormat kOutFormats[] = {
    {"uint8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, &IntFloatConverter::floatToUint8},
    {"int16LE", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, &IntFloatConverter::floatToInt16LE},
    {"int16BE", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, &IntFloatConverter::floatToInt16BE},
    {"int24LE", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3, &IntFloatConverter::floatToInt24LE},
    {"int24BE", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 3, &IntFloatConverter::floatToInt24BE},
    {"int32LE", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 4, nullptr},
};

// Floats to integer samples: the converter beside libsndfile's encode of the same floats into a file in
// memory (with its clipping on, as the converter always clips).
void BM_FromFloat(benchmark::State& state, const OutFormat& f, int32 variant) {
    struct Destroy {
        void operator()(IntFloatConverter* c) const { c->destroy(); }
    };
    std::unique_ptr<IntFloatConverter, Destroy> c(makeIntFloatConverter(variant));
    if (!c) {
        state.SkipWithError("this processor cannot run the form");
        return;
    }
    const size_t samples = static_cast<size_t>(kFrames) * kChannels;
    std::vector<float> source(samples);
    uint32 seed = 7;
    for (float& x : source) {
        seed = seed * 214013u + 2531011u;
        x = static_cast<float>(static_cast<int32>(seed >> 8) - (1 << 23)) / 7000000.0f; // a little beyond full scale
    }
    std::vector<uint8> ours(samples * f.bytes);
    MemoryFile file;
    file.bytes.reserve(ours.size() + 4096);
    double ourTime = 0.0, theirTime = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (f.op)
            (c.get()->*f.op)(source.data(), ours.data(), static_cast<int32>(samples), 1.0f, 0.0f, -1.0f, false);
        else
            c->floatToInt32LE(source.data(), ours.data(), static_cast<int32>(samples), 1.0f, 0.0f, -1.0f, false, 0);
        benchmark::DoNotOptimize(ours.data());
        auto middle = std::chrono::steady_clock::now();
        file.bytes.clear();
        file.position = 0;
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = kChannels;
        info.format = f.sndfileFormat;
        SNDFILE* out = sf_open_virtual(&MemoryFile::io(), SFM_WRITE, &info, &file);
        sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        for (sf_count_t done = 0; done < kFrames; done += kReadFrames)
            sf_writef_float(out, source.data() + done * kChannels, kReadFrames);
        sf_close(out);
        benchmark::DoNotOptimize(file.bytes.data());
        auto end = std::chrono::steady_clock::now();
        ourTime += seconds(middle - start);
        theirTime += seconds(end - middle);
        state.SetIterationTime(seconds(middle - start));
    }
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(samples);
    state.counters["ours_Msamples_per_s"] = count / ourTime / 1e6;
    state.counters["sndfile_Msamples_per_s"] = count / theirTime / 1e6;
    state.counters["ratio"] = theirTime / ourTime;
    state.SetItemsProcessed(static_cast<int64_t>(count));
}

const int kRegistered = [] {
    static const char* const forms[] = {"generic", "piii", "sse2", "avx2"};
    for (const Format& f : kFormats)
        for (int32 variant : {0, 2, 3})
            benchmark::RegisterBenchmark((std::string("ToFloat/") + f.name + "/" + forms[variant]).c_str(), BM_ToFloat,
                                         f, variant)
                ->UseManualTime();
    for (const OutFormat& f : kOutFormats)
        for (int32 variant : {0, 2, 3})
            benchmark::RegisterBenchmark((std::string("FromFloat/") + f.name + "/" + forms[variant]).c_str(),
                                         BM_FromFloat, f, variant)
                ->UseManualTime();
    return 0;
}();

} // namespace
} // namespace Korvane
