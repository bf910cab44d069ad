// Every form of the sample converter gives exactly the generic results, bit for bit: every operation, on
// random and edge inputs, at every count around the vector widths, at odd buffer addresses, with and
// without gain ramps, peaks, clearing and shifts. Nothing is written outside the destinations.
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "base/optimaudio/processor/processorinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Korvane {
namespace {

struct Destroy {
    void operator()(IntFloatConverter* c) const { c->destroy(); }
};
using ConverterPtr = std::unique_ptr<IntFloatConverter, Destroy>;

// What one call gets.
struct Scenario {
    int32 count = 0;
    int32 byteOffset = 0;  // of the integer-side buffers
    int32 floatOffset = 0; // of the float buffers, in floats
    float gain1 = 1.0f, gain2 = 1.0f, step1 = 0.0f, step2 = 0.0f, peak = -1.0f;
    bool clear = false;
    bool nullPeaks = false;
    int32 shift = 0;
    std::vector<float> floats1, floats2; // 2 * count + guards
    std::vector<uint8> bytes;            // 8 * count + guards
};

constexpr int32 kGuard = 16;
constexpr uint8 kFill = 0xCD;

float bitsToFloat(uint32 w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Edge values: limits, ties at each full scale, the largest floats below them, NaNs and infinities.
std::vector<float> edgeValues() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            -0.5f,
                            1.0f - 0x1p-24f,
                            -1.0f + 0x1p-24f,
                            1.0f + 0x1p-23f,
                            -1.0f - 0x1p-23f,
                            2.0f,
                            -2.0f,
                            1e-40f,
                            -1e-40f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            bitsToFloat(0xFFC00001u),
                            bitsToFloat(0x7F800001u),
                            3e9f,
                            -3e9f};
    for (float scale : {128.0f, 32768.0f, 8388608.0f, 2147483648.0f}) {
        for (float tie : {0.5f, 1.5f, 2.5f, 0.49999997f, 127.5f, 32766.5f, 8388606.5f})
            for (float sign : {1.0f, -1.0f})
                v.push_back(sign * tie / scale);
        v.push_back(-0x1p-25f * 256.0f / scale * 128.0f);
    }
    v.push_back(0x1p-25f);
    v.push_back(-0x1p-25f);
    return v;
}

void fillScenario(Scenario& s, std::mt19937& random) {
    static const std::vector<float> edges = edgeValues();
    std::uniform_real_distribution<float> uniform(-1.25f, 1.25f);
    std::uniform_int_distribution<uint32> bits;
    auto value = [&]() {
        const uint32 pick = bits(random) % 10;
        if (pick < 4) return edges[bits(random) % edges.size()];
        if (pick < 9) return uniform(random);
        return bitsToFloat(bits(random));
    };
    const size_t floats = static_cast<size_t>(2 * s.count + 2 * kGuard);
    s.floats1.resize(floats);
    s.floats2.resize(floats);
    for (float& f : s.floats1)
        f = value();
    for (float& f : s.floats2)
        f = value();
    s.bytes.resize(static_cast<size_t>(8 * s.count + 2 * kGuard));
    for (uint8& b : s.bytes)
        b = static_cast<uint8>(bits(random));
}

// The bytes one sample takes on the integer (or foreign float) side, from the operation's name.
int32 sampleBytes(const std::string& name) {
    if (name.find("16") != std::string::npos) return 2;
    if (name.find("24") != std::string::npos) return 3;
    if (name.find("32") != std::string::npos) return 4;
    if (name.find("nt8") != std::string::npos) return 1;
    return 4; // floats
}

// Everything a call leaves behind, as bytes: destinations with their guards, the result, peaks, sources.
// Float values are compared bit for bit too, except that every NaN counts as one: a NaN made from two
// NaNs (a NaN sample times a NaN gain, two NaN products added) may carry either one's payload, and the
// compiler orders such operands freely in every form. Bit copies of NaNs are checked by the rules tests.
struct Outcome {
    std::string image;
    void add(const void* p, size_t n) { image.append(static_cast<const char*>(p), n); }
    void add(const std::vector<uint8>& v) { add(v.data(), v.size()); }
    void addFloat(float f) {
        if (f != f) f = std::numeric_limits<float>::quiet_NaN();
        add(&f, 4);
    }
    void add(const std::vector<float>& v) {
        for (float f : v)
            addFloat(f);
    }
    void add(float f) { addFloat(f); }
    // Bytes that hold floats of one byte order from start on.
    void addFloatBytes(const std::vector<uint8>& v, size_t start, bool bigEndian) {
        add(v.data(), start);
        size_t i = start;
        for (; i + 4 <= v.size(); i += 4) {
            uint32 w;
            std::memcpy(&w, v.data() + i, 4);
            if (bigEndian) w = __builtin_bswap32(w);
            float f;
            std::memcpy(&f, &w, 4);
            if (f != f) {
                add("NaN!", 4);
            } else {
                add(v.data() + i, 4);
            }
        }
        add(v.data() + i, v.size() - i);
    }
};

// How a float-to-output operation's destination bytes are compared: as floats (of its byte order) or as
// integer codes.
struct Destination {
    bool floats;
    bool bigEndian;
    explicit Destination(const std::string& name)
        : floats(name.find("ToFloat") != std::string::npos), bigEndian(name.find("BE") != std::string::npos) {}
    void addTo(Outcome& o, const std::vector<uint8>& bytes, size_t start) const {
        if (floats)
            o.addFloatBytes(bytes, start, bigEndian);
        else
            o.add(bytes);
    }
};

using Runner = std::function<Outcome(IntFloatConverter&, Scenario)>;

std::vector<float> floatOutput(const Scenario& s, int32 planes) {
    std::vector<float> out(static_cast<size_t>(planes * (s.count + 2 * kGuard)));
    std::memset(out.data(), kFill, out.size() * 4);
    return out;
}
std::vector<uint8> byteOutput(const Scenario& s, int32 samples, int32 bytes) {
    return std::vector<uint8>(static_cast<size_t>(samples * bytes + 2 * kGuard + s.byteOffset), kFill);
}

// One runner per argument family; each calls through the interface, so the form's own code runs.
template <class Op> Runner oneRunner(Op op) {
    return [=](IntFloatConverter& c, Scenario s) {
        std::vector<float> out = floatOutput(s, 1);
        const uint8* in = s.bytes.data() + s.byteOffset;
        float* d = out.data() + kGuard + s.floatOffset;
        if constexpr (std::is_invocable_v<Op, IntFloatConverter&, const void*, float*, int32, float, int32>)
            std::invoke(op, c, in, d, s.count, s.gain1, s.shift);
        else
            std::invoke(op, c, in, d, s.count, s.gain1);
        Outcome o;
        o.add(out);
        return o;
    };
}

template <class Op> Runner pairRunner(Op op) {
    return [=](IntFloatConverter& c, Scenario s) {
        std::vector<float> l = floatOutput(s, 1), r = floatOutput(s, 1);
        const uint8* in = s.bytes.data() + s.byteOffset;
        float* dl = l.data() + kGuard + s.floatOffset;
        float* dr = r.data() + kGuard;
        if constexpr (std::is_invocable_v<Op, IntFloatConverter&, const void*, float*, float*, int32, float, float,
                                          int32>)
            std::invoke(op, c, in, dl, dr, s.count, s.gain1, s.gain2, s.shift);
        else
            std::invoke(op, c, in, dl, dr, s.count, s.gain1, s.gain2);
        Outcome o;
        o.add(l);
        o.add(r);
        return o;
    };
}

template <class Op> Runner outRunner(Op op, int32 bytes, Destination destination) {
    return [=](IntFloatConverter& c, Scenario s) {
        std::vector<uint8> out = byteOutput(s, s.count, bytes);
        float* source = s.floats1.data() + kGuard + s.floatOffset;
        uint8* d = out.data() + kGuard + s.byteOffset;
        float result;
        if constexpr (std::is_invocable_v<Op, IntFloatConverter&, float*, void*, int32, float, float, float, bool,
                                          int32>)
            result = std::invoke(op, c, source, d, s.count, s.gain1, s.step1, s.peak, s.clear, s.shift);
        else
            result = std::invoke(op, c, source, d, s.count, s.gain1, s.step1, s.peak, s.clear);
        Outcome o;
        destination.addTo(o, out, kGuard + s.byteOffset);
        o.add(result);
        o.add(s.floats1);
        return o;
    };
}

template <class Op> Runner mix2Runner(Op op, int32 bytes, Destination destination) {
    return [=](IntFloatConverter& c, Scenario s) {
        std::vector<uint8> out1 = byteOutput(s, s.count, bytes), out2 = byteOutput(s, s.count, bytes);
        float* s1 = s.floats1.data() + kGuard + s.floatOffset;
        float* s2 = s.floats2.data() + kGuard;
        uint8* d1 = out1.data() + kGuard + s.byteOffset;
        uint8* d2 = out2.data() + kGuard;
        float result;
        if constexpr (std::is_invocable_v<Op, IntFloatConverter&, float*, float*, void*, void*, int32, float, float,
                                          float, float, float, bool, int32>)
            result = std::invoke(op, c, s1, s2, d1, d2, s.count, s.gain1, s.gain2, s.step1, s.step2, s.peak, s.clear,
                                 s.shift);
        else
            result = std::invoke(op, c, s1, s2, d1, d2, s.count, s.gain1, s.gain2, s.step1, s.step2, s.peak, s.clear);
        Outcome o;
        destination.addTo(o, out1, kGuard + s.byteOffset);
        destination.addTo(o, out2, kGuard);
        o.add(result);
        o.add(s.floats1);
        o.add(s.floats2);
        return o;
    };
}

template <class Op> Runner mix1Runner(Op op, int32 bytes, Destination destination) {
    return [=](IntFloatConverter& c, Scenario s) {
        std::vector<uint8> out = byteOutput(s, s.count, bytes);
        float* s1 = s.floats1.data() + kGuard + s.floatOffset;
        float* s2 = s.floats2.data() + kGuard;
        const float result = std::invoke(op, c, s1, s2, out.data() + kGuard + s.byteOffset, s.count, s.gain1, s.gain2,
                                         s.step1, s.step2, s.peak, s.clear);
        Outcome o;
        destination.addTo(o, out, kGuard + s.byteOffset);
        o.add(result);
        o.add(s.floats1);
        o.add(s.floats2);
        return o;
    };
}

template <class Op> Runner stereoRunner(Op op, int32 bytes, Destination destination) {
    return [=](IntFloatConverter& c, Scenario s) {
        std::vector<uint8> out = byteOutput(s, 2 * s.count, bytes);
        float* l = s.floats1.data() + kGuard + s.floatOffset;
        float* r = s.floats2.data() + kGuard;
        float peaks[2] = {s.peak, -s.peak * 0.5f};
        std::invoke(op, c, l, r, out.data() + kGuard + s.byteOffset, s.count, s.gain1, s.gain2, s.step1, s.step2,
                    s.nullPeaks ? nullptr : &peaks[0], s.nullPeaks ? nullptr : &peaks[1], s.clear);
        Outcome o;
        destination.addTo(o, out, kGuard + s.byteOffset);
        o.add(peaks[0]);
        o.add(peaks[1]);
        o.add(s.floats1);
        o.add(s.floats2);
        return o;
    };
}

struct Operation {
    std::string name;
    Runner run;
};

#define KR_RUNNER_ONE(op) oneRunner(op)
#define KR_RUNNER_ONE_SHIFT(op) oneRunner(op)
#define KR_RUNNER_PAIR(op) pairRunner(op)
#define KR_RUNNER_PAIR_SHIFT(op) pairRunner(op)
#define KR_RUNNER_OUT(op) outRunner(op, bytes, Destination(nameText))
#define KR_RUNNER_OUT_SHIFT(op) outRunner(op, bytes, Destination(nameText))
#define KR_RUNNER_MIX2(op) mix2Runner(op, bytes, Destination(nameText))
#define KR_RUNNER_MIX2_SHIFT(op) mix2Runner(op, bytes, Destination(nameText))
#define KR_RUNNER_MIX1(op) mix1Runner(op, bytes, Destination(nameText))
#define KR_RUNNER_STEREO(op) stereoRunner(op, bytes, Destination(nameText))

std::vector<Operation> allOperations() {
    std::vector<Operation> ops;
#define KR_ADD_OPERATION(result, name, family)                                                                         \
    {                                                                                                                  \
        const std::string nameText = #name;                                                                            \
        [[maybe_unused]] const int32 bytes = sampleBytes(nameText);                                                    \
        ops.push_back({#name, KR_RUNNER_##family(&IntFloatConverter::name)});                                          \
    }
    KR_INT_FLOAT_OPERATIONS(KR_ADD_OPERATION)
#undef KR_ADD_OPERATION
    return ops;
}

std::vector<ConverterPtr> vectorForms() {
    std::vector<ConverterPtr> forms;
    for (int32 variant : {1, 2, 3})
        if (IntFloatConverter* c = makeIntFloatConverter(variant)) forms.emplace_back(c);
    return forms;
}

// Where two images first differ, with the bytes around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    auto hex = [](const std::string& text, size_t at) {
        std::string out;
        for (size_t k = at >= 4 ? at - 4 : 0; k < at + 8 && k < text.size(); ++k) {
            static const char digits[] = "0123456789abcdef";
            out += digits[(static_cast<uint8>(text[k]) >> 4) & 15];
            out += digits[static_cast<uint8>(text[k]) & 15];
            out += ' ';
        }
        return out;
    };
    return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + ": " + hex(a, i) + "| " + hex(b, i);
}

std::string describe(const Scenario& s) {
    return "count " + std::to_string(s.count) + ", offsets " + std::to_string(s.byteOffset) + "/" +
           std::to_string(s.floatOffset) + ", gains " + std::to_string(s.gain1) + "/" + std::to_string(s.gain2) +
           ", steps " + std::to_string(s.step1) + "/" + std::to_string(s.step2) + ", peak " + std::to_string(s.peak) +
           ", clear " + std::to_string(s.clear) + ", shift " + std::to_string(s.shift);
}

TEST(IntFloatForms, EveryOperationOfEveryFormEqualsTheGenericBitForBit) {
    ConverterPtr generic(makeIntFloatConverter(0));
    ASSERT_NE(generic, nullptr);
    const std::vector<ConverterPtr> forms = vectorForms();
    ASSERT_FALSE(forms.empty()); // every x86-64 processor has SSE2
    const std::vector<Operation> ops = allOperations();
    ASSERT_EQ(ops.size(), 52u);

    std::mt19937 random(20240611);
    const int32 counts[] = {0, 1, 2, 3, 5, 7, 8, 9, 14, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 64, 100, 257};
    const float gains[] = {1.0f,
                           1.0f,
                           0.5f,
                           -0.75f,
                           3.0f,
                           1e-3f,
                           0.0f,
                           -0.0f,
                           1.0f + 0x1p-23f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    const float steps[] = {0.0f, 0.0f, 0.0f, -0.0f, 0.013f, -0.25f};
    const float peaks[] = {-1.0f, 0.0f, 0.3f, 2.0f, -0.0f};
    const int32 shifts[] = {0, 8, 5, 31, 16};
    auto pick = [&](const auto& table) { return table[random() % std::size(table)]; };

    int32 compared = 0;
    for (int32 round = 0; round < 3; ++round) {
        for (int32 count : counts) {
            Scenario s;
            s.count = count;
            s.byteOffset = static_cast<int32>(random() % 4);
            s.floatOffset = static_cast<int32>(random() % 2);
            s.gain1 = pick(gains);
            s.gain2 = pick(gains);
            s.step1 = pick(steps);
            s.step2 = random() % 2 ? s.step1 : pick(steps);
            s.peak = pick(peaks);
            s.clear = random() % 3 == 0;
            s.nullPeaks = random() % 4 == 0;
            s.shift = pick(shifts);
            fillScenario(s, random);
            for (const Operation& op : ops) {
                const Outcome expected = op.run(*generic, s);
                for (const ConverterPtr& form : forms) {
                    const Outcome got = op.run(*form, s);
                    ASSERT_TRUE(got.image == expected.image)
                        << op.name << " of variant " << form->getVariant() << ": " << describe(s) << "; "
                        << firstDifference(expected.image, got.image);
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 3 * 22 * 52);
}

TEST(IntFloatForms, ChoiceFollowsTheProcessor) {
    // The identification agrees with the compiler's feature check.
    const ProcessorInfo info;
    EXPECT_NE(std::string(info.vendor), "undetermined");
    EXPECT_EQ(std::string(info.vendor).size(), 12u);
    EXPECT_GE(info.highestLeaf, 1u);
    EXPECT_EQ(((info.featuresEdx >> 26) & 1) != 0, ProcessorInfo::hasSse2());
    EXPECT_EQ(((info.featuresEdx >> 25) & 1) != 0, ProcessorInfo::hasSse());
    EXPECT_EQ((info.featuresEcx & 1) != 0, ProcessorInfo::hasSse3());

    createIntFloatConverter();
    ASSERT_NE(sIntFloatConverter, nullptr);
    const int32 expected = __builtin_cpu_supports("avx2") ? 3 : (__builtin_cpu_supports("sse2") ? 2 : 1);
    EXPECT_EQ(sIntFloatConverter->getVariant(), expected);
    EXPECT_EQ(&getIntFloatConverter(), sIntFloatConverter);
    EXPECT_EQ(sIntFloatConverter->getFlags(), 0);
    createIntFloatConverter(); // a second call replaces the first converter
    ASSERT_NE(sIntFloatConverter, nullptr);
    releaseIntFloatConverter();
    EXPECT_EQ(sIntFloatConverter, nullptr);
    // Without an installed converter callers still get one of the best form.
    EXPECT_EQ(getIntFloatConverter().getVariant(), expected);
    // A form the processor cannot run is not made; unknown variants neither.
    EXPECT_EQ(makeIntFloatConverter(4), nullptr);
    EXPECT_EQ(makeIntFloatConverter(-1), nullptr);
    if (!__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(makeIntFloatConverter(3), nullptr);
    }
}

} // namespace
} // namespace Korvane
