// Integer and float decodes of files that sox makes equal libsndfile's decode of the same files, bit for
// bit, in every form: both byte orders (wave and AIFF files), 8 to 32 bits, one channel and interleaved
// pairs.
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using TestSupport::hasProgram;
using TestSupport::readFile;
using TestSupport::run;
using TestSupport::TemporaryFolder;

struct Destroy {
    void operator()(IntFloatConverter* c) const { c->destroy(); }
};

// libsndfile's floats of a whole file (interleaved), or nothing when it cannot read it.
std::vector<float> sndfileDecode(const std::string& path, int& channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    channels = info.channels;
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    frames.resize(static_cast<size_t>(got) * channels);
    return frames;
}

using OneOp = void (IntFloatConverter::*)(const void*, float*, int32, float);
using PairOp = void (IntFloatConverter::*)(const void*, float*, float*, int32, float, float);

struct FileCase {
    const char* type;     // sox's file type
    const char* encoding; // sox's encoding
    int32 bits;
    bool bigEndian;
    OneOp one;
    PairOp pair;
    bool shifted; // a 32-bit operation (shift 0)
};

void decode(IntFloatConverter& c, const FileCase& k, const std::string& raw, std::vector<float>& mono,
            std::vector<float>& left, std::vector<float>& right) {
    const int32 bytes = k.bits / 8;
    const int32 samples = static_cast<int32>(raw.size() / bytes);
    const int32 frames = samples / 2;
    mono.assign(static_cast<size_t>(samples), 0.0f);
    left.assign(static_cast<size_t>(frames), 0.0f);
    right.assign(static_cast<size_t>(frames), 0.0f);
    if (k.shifted) {
        auto one = k.bigEndian ? &IntFloatConverter::int32BEToFloat : &IntFloatConverter::int32LEToFloat;
        auto pair = k.bigEndian ? &IntFloatConverter::int32BEStereoToFloat : &IntFloatConverter::int32LEStereoToFloat;
        (c.*one)(raw.data(), mono.data(), samples, 1.0f, 0);
        (c.*pair)(raw.data(), left.data(), right.data(), frames, 1.0f, 1.0f, 0);
    } else {
        (c.*k.one)(raw.data(), mono.data(), samples, 1.0f);
        (c.*k.pair)(raw.data(), left.data(), right.data(), frames, 1.0f, 1.0f);
    }
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, 4) == 0;
}

TEST(IntFloatSndfile, DecodesEqualLibsndfileOnSoxFiles) {
    if (!hasProgram("sox")) GTEST_SKIP() << "sox is not installed";
    const FileCase cases[] = {
        {"wav", "unsigned-integer", 8, false, &IntFloatConverter::uint8ToFloat, &IntFloatConverter::uint8StereoToFloat,
         false},
        {"aiff", "signed-integer", 8, true, &IntFloatConverter::int8ToFloat, &IntFloatConverter::int8StereoToFloat,
         false},
        {"wav", "signed-integer", 16, false, &IntFloatConverter::int16LEToFloat,
         &IntFloatConverter::int16LEStereoToFloat, false},
        {"aiff", "signed-integer", 16, true, &IntFloatConverter::int16BEToFloat,
         &IntFloatConverter::int16BEStereoToFloat, false},
        {"wav", "signed-integer", 24, false, &IntFloatConverter::int24LEToFloat,
         &IntFloatConverter::int24LEStereoToFloat, false},
        {"aiff", "signed-integer", 24, true, &IntFloatConverter::int24BEToFloat,
         &IntFloatConverter::int24BEStereoToFloat, false},
        {"wav", "signed-integer", 32, false, nullptr, nullptr, true},
        {"aiff", "signed-integer", 32, true, nullptr, nullptr, true},
        {"wav", "floating-point", 32, false, &IntFloatConverter::floatLEToFloat,
         &IntFloatConverter::floatLEStereoToFloat, false},
        {"aifc", "floating-point", 32, true, &IntFloatConverter::floatBEToFloat,
         &IntFloatConverter::floatBEStereoToFloat, false},
    };
    TemporaryFolder folder;
    for (const FileCase& k : cases) {
        const std::string name = std::string(k.type) + "_" + k.encoding + std::to_string(k.bits);
        const std::string file = folder.file(name + "." + k.type);
        const std::string raw = folder.file(name + ".raw");
        const std::string bits = std::to_string(k.bits);
        // Noise on the left (every code pattern), a full-scale square on the right (the limits).
        ASSERT_TRUE(run({"sox", "-n", "-r", "48000", "-c", "2", "-b", bits, "-e", k.encoding, file, "synth", "0.3",
                         "whitenoise", "square", "97"}))
            << name;
        // The same samples without the file around them, in the file's own encoding and byte order.
        ASSERT_TRUE(run({"sox", file, "-t", "raw", "-b", bits, "-e", k.encoding, k.bigEndian ? "-B" : "-L", raw}))
            << name;
        int channels = 0;
        const std::vector<float> expected = sndfileDecode(file, channels);
        ASSERT_EQ(channels, 2) << name;
        ASSERT_EQ(expected.size(), 48000u * 3 / 10 * 2) << name;
        const std::string bytes = readFile(raw);
        ASSERT_EQ(bytes.size(), expected.size() * static_cast<size_t>(k.bits / 8)) << name;

        for (int32 variant : {0, 1, 2, 3}) {
            std::unique_ptr<IntFloatConverter, Destroy> c(makeIntFloatConverter(variant));
            if (!c) continue;
            std::vector<float> mono, left, right;
            decode(*c, k, bytes, mono, left, right);
            size_t mismatches = 0;
            for (size_t i = 0; i < expected.size(); ++i) {
                const float pairValue = (i % 2 == 0) ? left[i / 2] : right[i / 2];
                if (!sameBits(mono[i], expected[i]) || !sameBits(pairValue, expected[i])) ++mismatches;
            }
            EXPECT_EQ(mismatches, 0u) << name << ", variant " << variant;
        }
    }
}

} // namespace
} // namespace Korvane
