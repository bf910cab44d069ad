#include "base/audiofiles/conversion/alsamplerateconverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <samplerate.h>

namespace Korvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Drops the creation reference at the end of the test.
struct Src {
    Src(int32 channels, double in, double out, int32 quality)
        : c(new ALSampleRateConverter(channels, in, out, quality)) {}
    ~Src() { c->release(); }
    ALSampleRateConverter* operator->() const { return c; }
    ALSampleRateConverter* c;
};

std::vector<float> tone(int32 frames, double freq, double rate, float amplitude = 0.5f) {
    std::vector<float> v(frames);
    for (int32 i = 0; i < frames; ++i)
        v[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * freq * i / rate));
    return v;
}

// The whole input converted in blocks of the given sizes (cycled), the last call with the end flag.
std::vector<float> convertInBlocks(ALSampleRateConverter& src, const std::vector<float>& input, int32 channels,
                                   const std::vector<int32>& blocks) {
    const int32 frames = static_cast<int32>(input.size()) / channels;
    std::vector<float> out;
    std::vector<float> buffer;
    int32 at = 0;
    size_t b = 0;
    while (true) {
        int32 n = std::min(blocks[b++ % blocks.size()], frames - at);
        bool end = at + n >= frames;
        buffer.assign(static_cast<size_t>(ALSampleRateConverter::estimateOutputFrames(n, src.getInputRate(),
                                                                                      src.getOutputRate(), true)) *
                          channels,
                      0.0f);
        int32 got = src.process(input.data() + static_cast<size_t>(at) * channels, buffer.data(), n, channels, end);
        EXPECT_GE(got, 0);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<size_t>(got) * channels);
        at += n;
        if (end) break;
    }
    return out;
}

// Amplitude of a sinusoid of known frequency (cycles per sample) fitted by least squares over a range,
// and the RMS of what the fit leaves.
struct Fit {
    double amplitude;
    double residual;
};
Fit fitTone(const std::vector<float>& y, double freq, size_t from, size_t to) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t n = from; n < to; ++n) {
        double s = std::sin(2 * kPi * freq * n), c = std::cos(2 * kPi * freq * n);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det;
    double b = (yc * ss - ys * sc) / det;
    double r = 0;
    for (size_t n = from; n < to; ++n) {
        double e = y[n] - a * std::sin(2 * kPi * freq * n) - b * std::cos(2 * kPi * freq * n);
        r += e * e;
    }
    return {std::sqrt(a * a + b * b), std::sqrt(r / (to - from))};
}

double rms(const std::vector<float>& y, size_t from, size_t to) {
    double r = 0;
    for (size_t n = from; n < to; ++n)
        r += double(y[n]) * y[n];
    return std::sqrt(r / (to - from));
}

double dB(double v) {
    return 20.0 * std::log10(std::max(v, 1e-30));
}

TEST(AfSrc, EqualRatesSincHoldsBackTheTapsAndReproducesTheInput) {
    std::vector<float> in = tone(1000, 1000, 44100);
    std::vector<float> out(2000);
    Src a(1, 44100, 44100, 1);
    EXPECT_EQ(a->getZeroCrossings(), 64);
    EXPECT_EQ(a->process(in.data(), out.data(), 1000, 1, false), 936);
    for (int32 i = 0; i < 936; ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;

    Src b(1, 44100, 44100, 1);
    EXPECT_EQ(b->process(in.data(), out.data(), 1000, 1, true), 1000);
    for (int32 i = 0; i < 1000; ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6f) << i;
}

TEST(AfSrc, UpsamplingCountsAtQualityThree) {
    std::vector<float> in = tone(1000, 440, 44100);
    std::vector<float> out(2000);
    Src a(1, 44100, 48000, 3);
    EXPECT_EQ(a->process(in.data(), out.data(), 1000, 1, false), 1019);
    Src b(1, 44100, 48000, 3);
    EXPECT_EQ(b->process(in.data(), out.data(), 1000, 1, true), 1088);
    EXPECT_EQ(b->getOutputFramesTotal(), 1089); // computed, one surplus frame not answered
}

TEST(AfSrc, RatioLimits) {
    struct Case {
        double in, out;
        bool accepted;
    } cases[] = {{99, 10000, false}, {10001, 100, false}, {100, 10000, true},     {10000, 100, true},
                 {0, 44100, false},  {44100, 0, false},   {-44100, -48000, false}};
    std::vector<float> in(20000, 0.25f), out(2100000);
    for (const Case& c : cases) {
        for (int32 quality : {0, 3}) {
            Src s(1, c.in, c.out, quality);
            int32 got = s->process(in.data(), out.data(), 20000, 1, true);
            EXPECT_EQ(got > 0, c.accepted) << c.in << "->" << c.out << " q" << quality;
            EXPECT_LE(got, ALSampleRateConverter::estimateOutputFrames(20000, c.in, c.out, quality > 0));
        }
    }
}

TEST(AfSrc, LinearUpAndDownSampling) {
    std::vector<float> in{0, 2, 4, 6, 8, 10, 12, 14, 16};
    std::vector<float> out(40);
    Src up(1, 22050, 44100, 0);
    int32 n = up->process(in.data(), out.data(), 9, 1, false);
    ASSERT_EQ(n, 16);
    for (int32 k = 0; k < n; ++k)
        EXPECT_FLOAT_EQ(out[k], static_cast<float>(k)) << k;

    Src down(1, 3 * 44100.0, 44100, 0);
    n = down->process(in.data(), out.data(), 9, 1, false);
    ASSERT_EQ(n, 3);
    EXPECT_FLOAT_EQ(out[0], 2);
    EXPECT_FLOAT_EQ(out[1], 8);
    EXPECT_FLOAT_EQ(out[2], 14);
}

TEST(AfSrc, ChannelCountChangeRestartsTheStream) {
    std::vector<float> in = tone(400, 300, 44100);
    std::vector<float> first(1000), again(1000);
    for (int32 quality : {0, 3}) {
        Src s(1, 44100, 48000, quality);
        int32 a = s->process(in.data(), first.data(), 400, 1, false);
        s->process(in.data(), again.data(), 400, 1, false); // mid-stream
        s->setChannelCount(1);
        int32 b = s->process(in.data(), again.data(), 400, 1, false);
        ASSERT_EQ(a, b);
        for (int32 i = 0; i < a; ++i)
            ASSERT_EQ(first[i], again[i]) << i;
    }
}

// Blocks of any size give the same frames as one pass, in every mode and regime.
TEST(AfSrc, BlockByBlockEqualsOnePass) {
    struct Case {
        double in, out;
        int32 quality, channels;
    } cases[] = {{44100, 48000, 3, 2}, {48000, 44100, 3, 1}, {44100, 44100, 1, 3}, {8000, 44100, 2, 1},
                 {44100, 48000, 0, 2}, {48000, 44100, 0, 2}, {96000, 22050, 0, 1}, {44100, 96000, 0, 1}};
    for (const Case& c : cases) {
        std::vector<float> in(12000 * c.channels);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(0.4 * std::sin(0.01 * i) + 0.3 * std::sin(0.37 * i * i / in.size()));
        Src whole(c.channels, c.in, c.out, c.quality);
        std::vector<float> reference = convertInBlocks(*whole.c, in, c.channels, {12000});
        for (const std::vector<int32>& blocks :
             std::vector<std::vector<int32>>{{1000}, {64, 7, 333}, {1, 2, 3, 500}, {4096}}) {
            Src parts(c.channels, c.in, c.out, c.quality);
            std::vector<float> got = convertInBlocks(*parts.c, in, c.channels, blocks);
            ASSERT_EQ(got.size(), reference.size()) << c.in << "->" << c.out << " q" << c.quality;
            // The phases advance identically however the stream is cut into blocks.
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i], reference[i]) << i << " " << c.in << "->" << c.out << " q" << c.quality;
            }
        }
        // The end call answers the frames of the whole stream at the output rate.
        if (c.quality > 0) {
            EXPECT_EQ(static_cast<int64>(reference.size() / c.channels), static_cast<int64>(c.out / c.in * 12000.0));
        }
    }
}

TEST(AfSrc, LinearFromOneToTwoMayConvertInPlace) {
    std::vector<float> in(3000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(std::sin(0.05 * i));
    Src separate(2, 48000, 32000, 0), inPlace(2, 48000, 32000, 0);
    std::vector<float> out(4000), shared = in;
    int32 total = 0, totalInPlace = 0;
    std::vector<float> a, b;
    for (int32 at = 0; at < 1500; at += 300) {
        int32 n = separate->process(in.data() + 2 * at, out.data(), 300, 2, false);
        a.insert(a.end(), out.begin(), out.begin() + 2 * n);
        int32 m = inPlace->process(shared.data() + 2 * at, shared.data() + 2 * at, 300, 2, false);
        b.insert(b.end(), shared.begin() + 2 * at, shared.begin() + 2 * at + 2 * m);
        total += n;
        totalInPlace += m;
    }
    EXPECT_EQ(total, totalInPlace);
    EXPECT_EQ(a, b);
}

TEST(AfSrc, Int16SincClipsAndRoundsLikeTheFloatPath) {
    // A full-scale square wave overshoots when band-limited.
    std::vector<int16> in(2000);
    std::vector<float> inFloat(2000);
    for (int32 i = 0; i < 2000; ++i) {
        in[i] = (i / 40) % 2 ? -32768 : 32767;
        inFloat[i] = in[i];
    }
    Src a(1, 44100, 48000, 1), b(1, 44100, 48000, 1);
    std::vector<int16> out(3000);
    std::vector<float> reference(3000);
    int32 n = a->processInt16(in.data(), out.data(), 2000, 1, true);
    ASSERT_EQ(n, b->process(inFloat.data(), reference.data(), 2000, 1, true));
    int32 clippedHigh = 0, clippedLow = 0;
    for (int32 i = 0; i < n; ++i) {
        float v = reference[i];
        int32 expected = v > 32767.0f    ? 32767
                         : v < -32768.0f ? -32768
                                         : static_cast<int32>(v > 0 ? v + 0.5f : v - 0.5f);
        ASSERT_EQ(out[i], expected) << i;
        clippedHigh += v > 32767.0f;
        clippedLow += v < -32768.0f;
    }
    EXPECT_GT(clippedHigh, 0);
    EXPECT_GT(clippedLow, 0);
}

TEST(AfSrc, Int16LinearWithThreeChannelsSwitchesToSinc) {
    Src s(3, 44100, 48000, 0);
    std::vector<int16> in(3 * 500, 1000), out(3 * 700);
    int32 n = s->processInt16(in.data(), out.data(), 500, 3, false);
    EXPECT_EQ(s->getQuality(), 1);
    EXPECT_EQ(s->getZeroCrossings(), 16);
    EXPECT_NEAR(n, (500 - 16) * 48000 / 44100.0, 1.5);
    for (int32 i = 0; i < 3 * n; ++i)
        ASSERT_NEAR(out[i], 1000, 1) << i;
}

TEST(AfSrc, UInt8IsLinearAndTakesAtMostTwoChannels) {
    Src s(1, 22050, 44100, 3);
    std::vector<uint8> in{0, 10, 20, 255}, out(20);
    EXPECT_EQ(s->processUInt8(in.data(), out.data(), 4, 3), 0);
    int32 n = s->processUInt8(in.data(), out.data(), 4, 1);
    ASSERT_EQ(n, 6);
    EXPECT_EQ((std::vector<uint8>(out.begin(), out.begin() + 6)), (std::vector<uint8>{0, 5, 10, 15, 20, 137}));
}

TEST(AfSrc, LargeCallGrowsTheHistory) {
    Src s(1, 44100, 44100, 1);
    std::vector<float> in(70000, 0.5f), out(70200);
    EXPECT_EQ(s->process(in.data(), out.data(), 70000, 1, false), 70000 - 64);
    EXPECT_EQ(s->getHistoryCapacity(), 71024u);
    EXPECT_NEAR(out[1000], 0.5f, 1e-6f);
}

TEST(AfSrc, FilterTableHasUnitGainAtZeroHertz) {
    for (double in : {44100.0, 48000.0, 96000.0}) {
        Src s(1, in, 44100, 3);
        const std::vector<float>& t = s->getFilterTable();
        ASSERT_EQ(t.size(), 64u * 512 + 1);
        double sum = t[0];
        for (size_t k = 512; k < t.size(); k += 512)
            sum += 2 * t[k];
        EXPECT_NEAR(sum, 1.0, 1e-6) << in;
    }
    Src linear(1, 44100, 48000, 0);
    EXPECT_TRUE(linear->getFilterTable().empty());
}

TEST(AfSrc, CloneCarriesTheStream) {
    std::vector<float> in = tone(3000, 700, 44100);
    std::vector<float> a(4000), b(4000);
    for (int32 quality : {0, 3}) {
        Src s(1, 44100, 48000, quality);
        s->process(in.data(), a.data(), 1000, 1, false);
        auto* copy = static_cast<ALSampleRateConverter*>(s->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->className(), "ALSampleRateConverter");
        EXPECT_TRUE(copy->isTypeOf("CmObject"));
        int32 n = s->process(in.data() + 1000, a.data(), 2000, 1, true);
        int32 m = copy->process(in.data() + 1000, b.data(), 2000, 1, true);
        ASSERT_EQ(n, m);
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin()));
        copy->release();
    }
}

TEST(AfSrc, FrameEstimates) {
    EXPECT_EQ(ALSampleRateConverter::estimateOutputFrames(1000, 44100, 48000, true), 1178);
    EXPECT_EQ(ALSampleRateConverter::estimateOutputFrames(1000, 44100, 48000, false), 1099);
    EXPECT_EQ(ALSampleRateConverter::inputFramesFor(1000, 48000, 44100), 1088);
    EXPECT_EQ(ALSampleRateConverter::outputFramesFor(1000, 44100, 48000), 1088);
    Src s(1, 48000, 44100, 0);
    EXPECT_EQ(s->maxOutputFrames(1000), 927);
}

// --- Quality between 44.1 and 48 kHz, measured on tones and compared with libsamplerate ---

struct Measure {
    double worstPassbandDb = 0;    // largest gain deviation over the passband tones
    double worstResidualDb = -300; // largest fit residual relative to the tone
    double worstAliasDb = -300;    // largest output level of tones above the output's band
};

using Converter = std::vector<float> (*)(const std::vector<float>&, double, double);

std::vector<float> ours(const std::vector<float>& in, double from, double to) {
    Src s(1, from, to, 3);
    return convertInBlocks(*s.c, in, 1, {4096});
}

std::vector<float> theirs(const std::vector<float>& in, double from, double to) {
    std::vector<float> out(static_cast<size_t>(in.size() * to / from) + 100);
    SRC_DATA data{};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = static_cast<long>(in.size());
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = to / from;
    EXPECT_EQ(src_simple(&data, SRC_SINC_BEST_QUALITY, 1), 0);
    out.resize(data.output_frames_gen);
    return out;
}

Measure measure(Converter convert, double from, double to) {
    Measure m;
    const int32 frames = 24000;
    const double band = std::min(from, to) / 2;
    // Passband: up to 90% of the lower Nyquist frequency.
    for (double f : {100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 0.9 * band}) {
        std::vector<float> out = convert(tone(frames, f, from), from, to);
        size_t n = out.size();
        Fit fit = fitTone(out, f / to, n / 4, 3 * n / 4);
        m.worstPassbandDb = std::max(m.worstPassbandDb, std::fabs(dB(fit.amplitude / 0.5)));
        m.worstResidualDb = std::max(m.worstResidualDb, dB(fit.residual / (0.5 / std::sqrt(2.0))));
    }
    // Above the output's band (downsampling only): what comes out is aliasing.
    if (to < from) {
        // The stopband starts half a transition band (about 1.1 kHz here) above the output's Nyquist frequency.
        for (double f : {band + 1200.0, band + 1500.0, from / 2 - 100.0}) {
            std::vector<float> out = convert(tone(frames, f, from), from, to);
            size_t n = out.size();
            m.worstAliasDb = std::max(m.worstAliasDb, dB(rms(out, n / 4, 3 * n / 4) / (0.5 / std::sqrt(2.0))));
        }
    }
    return m;
}

TEST(AfSrc, QualityOfConversionBetween44And48Kilohertz) {
    for (auto [from, to] : {std::pair{44100.0, 48000.0}, std::pair{48000.0, 44100.0}}) {
        Measure m = measure(&ours, from, to);
        // The Kaiser window (beta 8.96) with 64 crossings per wing: flat passband, stopband near -90 dB.
        EXPECT_LT(m.worstPassbandDb, 0.001) << from << "->" << to;
        EXPECT_LT(m.worstResidualDb, -95.0) << from << "->" << to;
        if (to < from) {
            EXPECT_LT(m.worstAliasDb, -85.0) << from << "->" << to;
        }
        std::printf("ours   %.0f->%.0f: passband dev %.5f dB, residual %.1f dB, alias %.1f dB\n", from, to,
                    m.worstPassbandDb, m.worstResidualDb, m.worstAliasDb);
        Measure r = measure(&theirs, from, to);
        std::printf("libsrc %.0f->%.0f: passband dev %.5f dB, residual %.1f dB, alias %.1f dB\n", from, to,
                    r.worstPassbandDb, r.worstResidualDb, r.worstAliasDb);
        // The reference confirms the measurement: its best converter passes the same bounds.
        EXPECT_LT(r.worstPassbandDb, 0.001);
        EXPECT_LT(r.worstResidualDb, -95.0);
        EXPECT_LT(r.worstAliasDb, -85.0);
        EXPECT_LT(m.worstPassbandDb, r.worstPassbandDb + 0.001);

        // Sample by sample, both give the same band-limited signal at the same instants.
        std::vector<float> mix(24000);
        for (int32 i = 0; i < 24000; ++i)
            mix[i] = static_cast<float>(0.3 * std::sin(2 * kPi * 1000 * i / from) +
                                        0.2 * std::sin(2 * kPi * 7000 * i / from + 1) +
                                        0.2 * std::sin(2 * kPi * 15000 * i / from + 2));
        std::vector<float> a = ours(mix, from, to), b = theirs(mix, from, to);
        ASSERT_GT(std::min(a.size(), b.size()), 20000u);
        double diff = 0, level = 0;
        for (size_t i = 2000; i < 20000; ++i) {
            diff += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
            level += double(b[i]) * b[i];
        }
        double differenceDb = 10 * std::log10(diff / level);
        std::printf("difference to libsamplerate %.0f->%.0f: %.1f dB\n", from, to, differenceDb);
        EXPECT_LT(differenceDb, -90.0) << from << "->" << to;
    }
}

} // namespace
} // namespace Korvane
