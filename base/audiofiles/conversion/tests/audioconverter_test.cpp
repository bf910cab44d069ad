#include "base/audiofiles/accessor/tests/memoryaudiostream.h"
#include "base/audiofiles/conversion/alsamplerateconverter.h"
#include "base/audiofiles/conversion/audioconverter.h"
#include "base/optimaudio/conversion/intfloatconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sndfile.h>

namespace Korvane {
namespace {

using Format = AudioConverter::Format;
using Bytes = std::vector<uint8>;

struct Conv {
    explicit Conv(bool quality = false) : c(new AudioConverter(quality)) {}
    ~Conv() { c->release(); }
    AudioConverter* operator->() const { return c; }
    AudioConverter* c;
};

Format fmt(int16 size, uint32 sampleFormat, int16 channels = 1, uint32 frameFormat = 0, int16 byteOrder = 0,
           float rate = 44100.0f) {
    Format f;
    f.sampleRate = rate;
    f.sampleSize = size;
    f.sampleFormat = sampleFormat;
    f.byteOrder = byteOrder;
    f.channels = channels;
    f.frameFormat = frameFormat;
    f.frameSize = static_cast<int16>(channels * (size / 8));
    return f;
}
const Format kU8 = fmt(8, 0), kS8 = fmt(8, 1), kS16 = fmt(16, 1), kS24 = fmt(24, 1), kS32 = fmt(32, 1),
             kF32 = fmt(32, 2);

Format with(Format f, int16 channels, uint32 frameFormat = 0, int16 byteOrder = 0) {
    f.channels = channels;
    f.frameFormat = frameFormat;
    f.byteOrder = byteOrder;
    f.frameSize = static_cast<int16>(channels * (f.sampleSize / 8));
    return f;
}

Bytes i16(std::initializer_list<int16> v) {
    Bytes b(v.size() * 2);
    std::memcpy(b.data(), v.begin(), b.size());
    return b;
}
std::vector<int16> asI16(const Bytes& b, size_t n) {
    std::vector<int16> v(n);
    std::memcpy(v.data(), b.data(), n * 2);
    return v;
}
Bytes f32(const std::vector<float>& v) {
    Bytes b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}
std::vector<float> asF32(const Bytes& b, size_t n) {
    std::vector<float> v(n);
    std::memcpy(v.data(), b.data(), n * 4);
    return v;
}

// Converts interleaved (or channel-after-channel) bytes; the destination gets room for rate changes.
bool run(AudioConverter& c, const Bytes& in, int32& frames, Bytes& out, bool end = false) {
    const Format& d = c.getDestinationFormat();
    int32 room =
        ALSampleRateConverter::estimateOutputFrames(frames, c.getSourceFormat().sampleRate, d.sampleRate, true);
    out.assign(static_cast<size_t>(std::max(room, frames)) * d.frameSize, 0xEE);
    return c.convert(out.data(), in.data(), frames, end);
}

Bytes convertOnce(const Format& from, const Format& to, const Bytes& in, float gain = 1.0f) {
    Conv c;
    c->setSourceFormat(from);
    c->setDestinationFormat(to);
    c->setGain(gain);
    int32 frames = static_cast<int32>(in.size() / from.frameSize);
    Bytes out;
    EXPECT_TRUE(run(*c.c, in, frames, out));
    out.resize(static_cast<size_t>(frames) * to.frameSize);
    return out;
}

TEST(AfConv, StereoInt16ToFloatChannelBuffers) {
    Bytes in = i16({32767, -32768, 16384, -1});
    std::vector<float> left(2), right(2);
    float* planes[2] = {left.data(), right.data()};
    Conv c;
    c->setSourceFormat(with(kS16, 2));
    c->setDestinationFormat(with(kF32, 2, 2));
    int32 frames = 2;
    ASSERT_TRUE(c->convert(planes, in.data(), frames, false));
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(left, (std::vector<float>{32767.0f / 32768.0f, 0.5f}));
    EXPECT_EQ(right, (std::vector<float>{-1.0f, -1.0f / 32768.0f}));
    // Channel after channel in one buffer: channel 1 starts two frames later.
    Bytes out = convertOnce(with(kS16, 2), with(kF32, 2, 1), in);
    EXPECT_EQ(asF32(out, 4), (std::vector<float>{32767.0f / 32768.0f, 0.5f, -1.0f, -1.0f / 32768.0f}));
}

TEST(AfConv, ChannelCounts) {
    struct Case {
        int16 from, to;
        std::vector<int16> in, expected;
    } cases[] = {
        {2, 1, {3, 4, -3, -4, 32767, 32767}, {3, -3, 32767}},
        {6, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 7, 8, 9, 10}},
        {1, 2, {5, -6}, {5, 5, -6, -6}},
        {3, 5, {1, 2, 3}, {1, 2, 3, 3, 3}},
        {2, 4, {1, 2}, {1, 1, 2, 2}},
        {4, 2, {1, 3, 10, 21}, {2, 15}},
    };
    for (const Case& c : cases) {
        Bytes in(c.in.size() * 2);
        std::memcpy(in.data(), c.in.data(), in.size());
        Bytes out = convertOnce(with(kS16, c.from), with(kS16, c.to), in);
        EXPECT_EQ(asI16(out, c.expected.size()), c.expected) << c.from << "->" << c.to;
    }
    // Means of other sample types.
    EXPECT_EQ(convertOnce(with(kU8, 2), with(kU8, 1), Bytes{200, 101, 0, 255}), (Bytes{150, 127}));
    EXPECT_EQ(convertOnce(with(kS8, 2), with(kS8, 1), Bytes{0xFD, 0xFC, 3, 4}), (Bytes{0xFD, 3}));
    EXPECT_EQ(asF32(convertOnce(with(kF32, 2), with(kF32, 1), f32({0.25f, 0.75f})), 1), (std::vector<float>{0.5f}));
    // 24-bit: the mean is rounded at 32 bits and shifted: (1 + 4) / 2 gives 2, (-1 - 4) / 2 gives -3.
    EXPECT_EQ(convertOnce(with(kS24, 2), with(kS24, 1), Bytes{1, 0, 0, 4, 0, 0}), (Bytes{2, 0, 0}));
    EXPECT_EQ(convertOnce(with(kS24, 2), with(kS24, 1), Bytes{0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF}),
              (Bytes{0xFD, 0xFF, 0xFF}));
    EXPECT_EQ(convertOnce(with(kS24, 2), with(kS24, 1), Bytes{0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F}),
              (Bytes{0xFF, 0xFF, 0x7F}));
}

TEST(AfConv, SampleFormatsOfTheEdgeTable) {
    EXPECT_EQ(asI16(convertOnce(kU8, kS16, Bytes{200}), 1), (std::vector<int16>{18432}));
    EXPECT_EQ(convertOnce(kS16, kU8, i16({-1})), (Bytes{127}));
    EXPECT_EQ(asI16(convertOnce(kF32, kS16, f32({1.0f, -1.0f})), 2), (std::vector<int16>{32767, -32768}));
    EXPECT_EQ(convertOnce(kS8, kU8, Bytes{0x80, 0x7F, 0}), (Bytes{0, 255, 128}));
    EXPECT_EQ(convertOnce(kS16, kS24, i16({0x1234})), (Bytes{0, 0x34, 0x12}));
    EXPECT_EQ(convertOnce(kS32, kS24, Bytes{0x11, 0x22, 0x33, 0x44}), (Bytes{0x22, 0x33, 0x44}));
    EXPECT_EQ(convertOnce(kS24, kU8, Bytes{0x11, 0x22, 0x33}), (Bytes{0xB3}));
}

TEST(AfConv, BigEndian24ToLittleEndianOnlyReversesBytes) {
    Bytes in{0x12, 0x34, 0x56, 0x80, 0x00, 0x01};
    Bytes keep = in;
    EXPECT_EQ(convertOnce(with(kS24, 1, 0, 1), kS24, in), (Bytes{0x56, 0x34, 0x12, 0x01, 0x00, 0x80}));
    // And the other way, for each sample size, per channel buffer too.
    EXPECT_EQ(convertOnce(with(kS16, 2), with(kS16, 2, 0, 1), Bytes{1, 2, 3, 4}), (Bytes{2, 1, 4, 3}));
    EXPECT_EQ(convertOnce(kF32, with(kF32, 1, 0, 1), Bytes{1, 2, 3, 4}), (Bytes{4, 3, 2, 1}));
    // A big-endian source that also changes format is read, never written.
    Bytes be = i16({0x0102, 0x0304});
    Bytes beKeep = be;
    EXPECT_EQ(convertOnce(with(kS16, 1, 0, 1), kS8, be), (Bytes{0x02, 0x04}));
    EXPECT_EQ(be, beKeep);
    EXPECT_EQ(in, keep);
}

TEST(AfConv, IdenticalFormatsCopy) {
    Bytes in{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(convertOnce(with(kS24, 2), with(kS24, 2), in), in);
    EXPECT_EQ(convertOnce(with(kS16, 3, 1), with(kS16, 3, 1), in), in);
    // Per channel buffers.
    Bytes a{1, 2, 3, 4}, b{5, 6, 7, 8}, x(4), y(4);
    uint8* from[2] = {a.data(), b.data()};
    uint8* to[2] = {x.data(), y.data()};
    Conv c;
    c->setSourceFormat(with(kS16, 2, 2));
    c->setDestinationFormat(with(kS16, 2, 2));
    int32 frames = 2;
    ASSERT_TRUE(c->convert(to, from, frames, false));
    EXPECT_EQ(x, a);
    EXPECT_EQ(y, b);
}

TEST(AfConv, LayoutsBetweenFrameFormats) {
    // Three channels of two frames: interleaved 1 2 3 | 4 5 6.
    Bytes inter = i16({1, 2, 3, 4, 5, 6});
    Bytes blocks = i16({1, 4, 2, 5, 3, 6});
    EXPECT_EQ(convertOnce(with(kS16, 3, 0), with(kS16, 3, 1), inter), blocks);
    EXPECT_EQ(convertOnce(with(kS16, 3, 1), with(kS16, 3, 0), blocks), inter);
    // Per channel buffers to blocks with a format change on the way (and gain).
    std::vector<int16> c0{1000, 4000}, c1{2000, 5000}, c2{3000, 6000};
    const int16* planes[3] = {c0.data(), c1.data(), c2.data()};
    Conv c;
    c->setSourceFormat(with(kS16, 3, 2));
    c->setDestinationFormat(with(kF32, 3, 1));
    c->setGain(0.5f);
    std::vector<float> out(6);
    int32 frames = 2;
    ASSERT_TRUE(c->convert(out.data(), planes, frames, false));
    const float expected[6] = {1000, 4000, 2000, 5000, 3000, 6000};
    for (int32 i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i] * 0.5f / 32768.0f) << i;
    // One channel in frame format 2 is its single buffer.
    std::vector<int16> mono(2);
    int16* monoPlanes[1] = {mono.data()};
    Conv m;
    m->setSourceFormat(with(kS16, 3, 2));
    m->setDestinationFormat(with(kS16, 1, 2));
    frames = 2;
    ASSERT_TRUE(m->convert(monoPlanes, planes, frames, false));
    EXPECT_EQ(mono, (std::vector<int16>{2000, 5000})); // the mean of the three
}

TEST(AfConv, GainStep) {
    EXPECT_EQ(asI16(convertOnce(kS16, kS16, i16({1001, -1001, 30000, -30000}), 0.5f), 4),
              (std::vector<int16>{500, -500, 15000, -15000}));
    // Products beyond the range are clipped.
    EXPECT_EQ(asI16(convertOnce(kS16, kS16, i16({30000, -30000}), 2.0f), 2), (std::vector<int16>{32767, -32768}));
    // Unsigned 8-bit samples scale around their midpoint: silence stays silence.
    EXPECT_EQ(convertOnce(kU8, kU8, Bytes{128, 228, 28}, 0.5f), (Bytes{128, 178, 78}));
    EXPECT_EQ(convertOnce(kS24, kS24, Bytes{0, 0, 0x40}, 0.5f), (Bytes{0, 0, 0x20}));
    const Bytes s32 = convertOnce(kF32, kS32, f32({0.5f, -1.0f}), 0.5f);
    ASSERT_EQ(s32.size(), 8u);
    int32 scaled[2];
    std::memcpy(scaled, s32.data(), sizeof scaled);
    EXPECT_EQ(scaled[0], 536870912);   // 0.25 of full scale
    EXPECT_EQ(scaled[1], -1073741824); // -0.5 of full scale
    // Float to integer at one rate passes the gain to the converter.
    EXPECT_EQ(asI16(convertOnce(kF32, kS16, f32({0.5f}), 0.5f), 1), (std::vector<int16>{8192}));
}

TEST(AfConv, Failures) {
    struct Case {
        Format from, to;
    } cases[] = {
        {kS16, kS32},                                                   // widening into 32-bit integers is unknown
        {kS8, kS32},                                                    //
        {with(kS24, 3), with(kS24, 2)},                                 // 24-bit counts that are not multiples
        {fmt(12, 1), kS16},                                             // sample size
        {fmt(16, 2), kS16},                                             // 16-bit float
        {with(kS16, 1, 3), kS16},                                       // frame format
        {with(kS16, 0), kS16},                                          // no channels
        {with(fmt(8, 0, 3), 3), with(fmt(8, 0, 3, 0, 0, 48000.0f), 3)}, // 8-bit rate change of 3 channels
    };
    for (const Case& c : cases) {
        Conv conv;
        conv->setSourceFormat(c.from);
        conv->setDestinationFormat(c.to);
        Bytes in(64, 1), out(4096);
        int32 frames = 4;
        EXPECT_FALSE(conv->convert(out.data(), in.data(), frames, false))
            << c.from.sampleSize << "->" << c.to.sampleSize;
    }
    // A frame size smaller than its samples would overrun the caller's buffers.
    Format small = kS16;
    small.frameSize = 1;
    Conv conv;
    conv->setSourceFormat(small);
    conv->setDestinationFormat(kF32);
    Bytes in(8), out(64);
    int32 frames = 4;
    EXPECT_FALSE(conv->convert(out.data(), in.data(), frames, false));
    frames = -1;
    conv->setSourceFormat(kS16);
    EXPECT_FALSE(conv->convert(out.data(), in.data(), frames, false));
}

// Consecutive conversions join: blocks give the frames of one pass.
TEST(AfConv, RateChangesJoinAcrossBlocks) {
    struct Case {
        Format from, to;
        bool quality;
    } cases[] = {{with(kS16, 2), with(fmt(16, 1, 2, 0, 0, 48000.0f), 2), true},
                 {with(kS24, 1), fmt(24, 1, 1, 0, 0, 48000.0f), false},
                 {with(kF32, 2, 1), with(fmt(16, 1, 2, 0, 0, 22050.0f), 1), true},
                 {with(kS16, 2, 0, 1), with(fmt(32, 2, 2, 0, 0, 96000.0f), 2), true},
                 {with(kU8, 2), with(fmt(8, 1, 2, 0, 0, 48000.0f), 2), false}};
    for (const Case& c : cases) {
        const int32 frames = 6000;
        Bytes in(static_cast<size_t>(frames) * c.from.frameSize);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<uint8>((i * 7) ^ (i >> 5));
        auto convertAll = [&](int32 block) {
            Conv conv(c.quality);
            conv->setSourceFormat(c.from);
            conv->setDestinationFormat(c.to);
            Bytes all;
            for (int32 at = 0; at < frames; at += block) {
                // Channel-after-channel sources are given one block at a time in their own layout.
                int32 n = std::min(block, frames - at);
                Bytes part;
                if (c.from.frameFormat == 1) {
                    int32 bytes = c.from.sampleSize / 8;
                    for (int32 ch = 0; ch < c.from.channels; ++ch)
                        part.insert(part.end(), in.begin() + (static_cast<size_t>(ch) * frames + at) * bytes,
                                    in.begin() + (static_cast<size_t>(ch) * frames + at + n) * bytes);
                } else {
                    part.assign(in.begin() + static_cast<size_t>(at) * c.from.frameSize,
                                in.begin() + static_cast<size_t>(at + n) * c.from.frameSize);
                }
                Bytes out;
                int32 m = n;
                EXPECT_TRUE(run(*conv.c, part, m, out, at + n >= frames));
                all.insert(all.end(), out.begin(), out.begin() + static_cast<size_t>(m) * c.to.frameSize);
            }
            return all;
        };
        Bytes whole = convertAll(frames);
        EXPECT_GT(whole.size(), 0u);
        Bytes parts = convertAll(1000);
        ASSERT_EQ(parts.size(), whole.size()) << c.from.sampleSize << "->" << c.to.sampleSize;
        EXPECT_EQ(parts, whole);
    }
}

TEST(AfConv, DownsamplingRunsBeforeAndUpsamplingAfterTheChannelStep) {
    std::vector<float> in(2 * 4000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.01 * i));
    {
        Conv c(true);
        c->setSourceFormat(with(fmt(32, 2, 2, 0, 0, 48000.0f), 2));
        c->setDestinationFormat(with(kF32, 1));
        int32 frames = 4000;
        Bytes out;
        ASSERT_TRUE(run(*c.c, f32(in), frames, out, true));
        EXPECT_EQ(frames, 3675);
        ASSERT_NE(c->getRateConverter(), nullptr);
        EXPECT_EQ(c->getRateConverter()->getChannelCount(), 2);
    }
    {
        Conv c(true);
        c->setSourceFormat(with(kF32, 2));
        c->setDestinationFormat(with(fmt(32, 2, 1, 0, 0, 48000.0f), 1));
        int32 frames = 4000;
        Bytes out;
        ASSERT_TRUE(run(*c.c, f32(in), frames, out, true));
        EXPECT_EQ(c->getRateConverter()->getChannelCount(), 1);
    }
}

TEST(AfConv, FormatsFromStreamsAndClone) {
    AfTest::MemoryAudioStream* stream = AfTest::MemoryAudioStream::make16(4, 2, 22050.0f);
    Conv c(true);
    c->setSourceFormat(static_cast<IAudioStream*>(stream));
    EXPECT_EQ(c->getSourceFormat().sampleRate, 22050.0f);
    EXPECT_EQ(c->getSourceFormat().channels, 2);
    EXPECT_EQ(c->getSourceFormat().sampleSize, 16);
    EXPECT_EQ(c->getSourceFormat().frameSize, 4);
    stream->release();
    c->setGain(0.25f);
    auto* copy = static_cast<AudioConverter*>(c->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->className(), "AudioConverter");
    EXPECT_TRUE(copy->isTypeOf("FObject"));
    EXPECT_EQ(copy->getGain(), 0.25f);
    EXPECT_TRUE(copy->getQuality());
    EXPECT_EQ(copy->getSourceFormat().channels, 2);
    EXPECT_EQ(copy->getRateConverter(), nullptr);
    copy->release();
}

// libsndfile on memory: raw sample files of one channel.
struct Memory {
    Bytes data;
    sf_count_t pos = 0;
};
sf_count_t vLength(void* u) {
    return static_cast<sf_count_t>(static_cast<Memory*>(u)->data.size());
}
sf_count_t vSeek(sf_count_t offset, int whence, void* u) {
    Memory* m = static_cast<Memory*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : static_cast<sf_count_t>(m->data.size());
    m->pos = base + offset;
    return m->pos;
}
sf_count_t vRead(void* ptr, sf_count_t count, void* u) {
    Memory* m = static_cast<Memory*>(u);
    sf_count_t n =
        std::max<sf_count_t>(0, std::min<sf_count_t>(count, static_cast<sf_count_t>(m->data.size()) - m->pos));
    std::memcpy(ptr, m->data.data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t vWrite(const void* ptr, sf_count_t count, void* u) {
    Memory* m = static_cast<Memory*>(u);
    if (m->data.size() < static_cast<size_t>(m->pos + count)) m->data.resize(static_cast<size_t>(m->pos + count));
    std::memcpy(m->data.data() + m->pos, ptr, static_cast<size_t>(count));
    m->pos += count;
    return count;
}
sf_count_t vTell(void* u) {
    return static_cast<Memory*>(u)->pos;
}
SF_VIRTUAL_IO kVirtual{vLength, vSeek, vRead, vWrite, vTell};

struct SndFormat {
    int sub;
    Format ours;
};

SNDFILE* openRaw(Memory& m, int mode, int sub, bool big) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | sub | (big ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    SNDFILE* f = sf_open_virtual(&kVirtual, mode, &info, &m);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    return f;
}
Bytes sndEncode(const std::vector<float>& v, int sub, bool big) {
    Memory m;
    SNDFILE* f = openRaw(m, SFM_WRITE, sub, big);
    if (!f) return {};
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_write_float(f, v.data(), static_cast<sf_count_t>(v.size()));
    sf_close(f);
    return m.data;
}
std::vector<float> sndDecode(const Bytes& b, int sub, bool big, size_t n) {
    Memory m;
    m.data = b;
    SNDFILE* f = openRaw(m, SFM_READ, sub, big);
    std::vector<float> v(n);
    if (f) {
        EXPECT_EQ(sf_read_float(f, v.data(), static_cast<sf_count_t>(n)), static_cast<sf_count_t>(n));
        sf_close(f);
    }
    return v;
}
Bytes sndIntToInt(const Bytes& b, int from, int to, size_t n) {
    Memory in;
    in.data = b;
    SNDFILE* f = openRaw(in, SFM_READ, from, false);
    std::vector<int> v(n);
    if (f) {
        sf_read_int(f, v.data(), static_cast<sf_count_t>(n));
        sf_close(f);
    }
    Memory out;
    SNDFILE* g = openRaw(out, SFM_WRITE, to, false);
    if (!g) return {};
    sf_write_int(g, v.data(), static_cast<sf_count_t>(n));
    sf_close(g);
    return out.data;
}

const SndFormat kSndFormats[] = {{SF_FORMAT_PCM_U8, kU8},
                                 {SF_FORMAT_PCM_S8, kS8},
                                 {SF_FORMAT_PCM_16, kS16},
                                 {SF_FORMAT_PCM_24, kS24},
                                 {SF_FORMAT_PCM_32, kS32}};

const std::vector<float> kValues{0.0f, 0.5f,  -0.5f,   1.0f,       -1.0f,         1.5f,     -1.5f,
                                 2.0f, -2.0f, 0.25f,   1e-5f,      -1e-5f,        0.99999f, -0.99999f,
                                 0.7f, -0.3f, 0.1234f, 1.0f / 128, -3.0f / 32768, 0.999f,   -0.999999f};

// Integer to float: every integer format, both byte orders, read as libsndfile reads it.
TEST(AfConv, IntegerToFloatAgreesWithLibsndfile) {
    for (const SndFormat& s : kSndFormats) {
        for (bool big : {false, true}) {
            if (s.ours.sampleSize == 8 && big) continue;
            // Integer samples of every size made by libsndfile itself, extremes included.
            Bytes ints = sndEncode(kValues, s.sub, big);
            std::vector<float> expected = sndDecode(ints, s.sub, big, kValues.size());
            Format from = with(s.ours, 1, 0, big ? 1 : 0);
            std::vector<float> got = asF32(convertOnce(from, kF32, ints), kValues.size());
            EXPECT_EQ(got, expected) << s.ours.sampleSize << (big ? " BE" : " LE");
            // The general path (here through a channel change) gives the same values.
            Bytes stereo = convertOnce(from, with(kF32, 2), ints);
            std::vector<float> both = asF32(stereo, 2 * kValues.size());
            for (size_t i = 0; i < kValues.size(); ++i)
                EXPECT_EQ(both[2 * i + 1], expected[i]) << i;
        }
    }
}

// Float to integer: same full-scale values and clipping as libsndfile; libsndfile rounds 8- and
// 16-bit results down where these conversions truncate (8-bit) or round to nearest (16-bit), so those
// agree exactly on values of their grid and within one step elsewhere.
TEST(AfConv, FloatToIntegerAgreesWithLibsndfile) {
    for (const SndFormat& s : kSndFormats) {
        for (bool big : {false, true}) {
            if (s.ours.sampleSize == 8 && big) continue;
            if (s.ours.sampleSize == 32 && big) continue; // the general path writes it
            Bytes expected = sndEncode(kValues, s.sub, big);
            Format to = with(s.ours, 1, 0, big ? 1 : 0);
            Bytes got = convertOnce(kF32, to, f32(kValues));
            ASSERT_EQ(got.size(), expected.size());
            std::vector<float> ours = sndDecode(got, s.sub, big, kValues.size());
            std::vector<float> theirs = sndDecode(expected, s.sub, big, kValues.size());
            const double step = std::ldexp(1.0, 1 - s.ours.sampleSize);
            for (size_t i = 0; i < kValues.size(); ++i) {
                const double grid = kValues[i] / step;
                const bool onGrid = grid == std::floor(grid);
                if (s.ours.sampleSize >= 24 || s.ours.sampleFormat == 0 || onGrid || std::fabs(kValues[i]) >= 1.0f)
                    EXPECT_EQ(ours[i], theirs[i]) << s.ours.sampleSize << " value " << kValues[i];
                else
                    EXPECT_NEAR(ours[i], theirs[i], step * 1.0001) << s.ours.sampleSize << " value " << kValues[i];
            }
        }
    }
    // A big-endian 32-bit integer destination from float takes the general path: same values.
    Bytes expected = sndEncode(kValues, SF_FORMAT_PCM_32, true);
    EXPECT_EQ(convertOnce(kF32, with(kS32, 1, 0, 1), f32(kValues)), expected);
}

// Integer to integer keeps the most significant bits, as libsndfile's integer path does.
TEST(AfConv, IntegerToIntegerAgreesWithLibsndfile) {
    std::vector<float> ramp;
    for (int32 i = -40; i <= 40; ++i)
        ramp.push_back(static_cast<float>(i) / 40.0f * 0.999f + 0.000123f * i);
    for (const SndFormat& a : kSndFormats) {
        Bytes in = sndEncode(ramp, a.sub, false);
        for (const SndFormat& b : kSndFormats) {
            if (&a == &b || b.ours.sampleSize == 32) continue;
            if (a.ours.sampleSize == 8 && b.ours.sampleSize == 8) {
                // Signed and unsigned 8-bit differ by 128.
                Bytes got = convertOnce(a.ours, b.ours, in);
                for (size_t i = 0; i < in.size(); ++i)
                    ASSERT_EQ(got[i], static_cast<uint8>(in[i] ^ 0x80));
                continue;
            }
            EXPECT_EQ(convertOnce(a.ours, b.ours, in), sndIntToInt(in, a.sub, b.sub, ramp.size()))
                << a.ours.sampleSize << "/" << a.ours.sampleFormat << " -> " << b.ours.sampleSize;
        }
    }
}

// The format converter's float-to-integer steps follow the shared sample converter's rules.
TEST(AfConv, IntFloatConverterRules) {
    IntFloatConverter& c = getIntFloatConverter();
    struct Case {
        float in;
        int32 i8, u8, i16, i24;
    } cases[] = {
        {1.0f, 127, 255, 32767, 8388607},  {-1.0f, -128, 0, -32768, -8388608},      {0.0f, 0, 128, 0, 0},
        {-0.3f, -38, 89, -9830, -2516583}, {1.0f / 65536, 0, 128, 1, 128},          {-1.5f / 32768, 0, 127, -2, -384},
        {2.5f / 32768, 0, 128, 3, 640},    {0.99999994f, 127, 255, 32767, 8388607},
    };
    for (Case& k : cases) {
        int8 a;
        uint8 b;
        int16 d;
        uint8 e[3];
        c.floatToInt8(&k.in, &a, 1, 1.0f, 0.0f, -1.0f, false);
        c.floatToUint8(&k.in, &b, 1, 1.0f, 0.0f, -1.0f, false);
        c.floatToInt16LE(&k.in, &d, 1, 1.0f, 0.0f, -1.0f, false);
        c.floatToInt24LE(&k.in, e, 1, 1.0f, 0.0f, -1.0f, false);
        EXPECT_EQ(a, k.i8) << k.in;
        EXPECT_EQ(b, k.u8) << k.in;
        EXPECT_EQ(d, k.i16) << k.in;
        EXPECT_EQ(static_cast<int32>(static_cast<uint32>(e[0] | e[1] << 8 | e[2] << 16) << 8) >> 8, k.i24) << k.in;
    }
    // A gain ramp ending at 0 in steps of -0.5: the samples are weighted 1, 0.5 and 0.
    float halves[3] = {0.5f, 0.5f, 0.5f};
    int16 out[3];
    c.floatToInt16LE(halves, out, 3, 0.0f, -0.5f, -1.0f, false);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], 8192);
    EXPECT_EQ(out[2], 0);

    // 32-bit samples: the shift narrows the range (an invalid shift counts as 0); the ramp applies.
    float wide[4] = {1.0f, -1.0f, 0.25f, 0.5f};
    int32 shifted[4];
    c.floatToInt32LE(wide, shifted, 4, 1.0f, 0.0f, -1.0f, false, 8);
    EXPECT_EQ(shifted[0], 8388607);
    EXPECT_EQ(shifted[1], -8388608);
    EXPECT_EQ(shifted[2], 2097152);
    EXPECT_EQ(shifted[3], 4194304);
    c.floatToInt32LE(wide, shifted, 4, 0.25f, -0.25f, -1.0f, false, 40); // weights 1, 0.75, 0.5, 0.25
    EXPECT_EQ(shifted[0], 2147483647);
    EXPECT_EQ(shifted[1], -1610612736); // -1 * 0.75
    EXPECT_EQ(shifted[2], 268435456);   // 0.25 * 0.5
    EXPECT_EQ(shifted[3], 268435456);   // 0.5 * 0.25
    // One bit (shift 31): 0.5 rounds away from zero to 1, beyond the largest code 0, so it clips to 0.
    float half = 0.5f, quarter = -0.25f;
    int32 word = 5;
    c.floatToInt32LE(&half, &word, 1, 1.0f, 0.0f, -1.0f, false, 31);
    EXPECT_EQ(word, 0);
    c.floatToInt32LE(&quarter, &word, 1, 1.0f, 0.0f, -1.0f, false, -3);
    EXPECT_EQ(word, -536870912);
}

} // namespace
} // namespace Korvane
