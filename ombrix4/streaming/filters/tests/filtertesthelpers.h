// Helpers of the stream filter tests: sample streams made from generated frames, a voice that drives a
// voice filter block by block as the sample voice does, and the measures taken of its output.
#pragma once

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace Ombrix::FilterTests {

using Korvane::int32;
using Korvane::int64;

inline std::vector<float> tone(double frequency, double rate, int64 frames, int32 channels = 1, float level = 0.5f) {
    std::vector<float> x(static_cast<size_t>(frames * channels));
    for (int64 i = 0; i < frames; ++i)
        for (int32 c = 0; c < channels; ++c)
            x[static_cast<size_t>(i * channels + c)] =
                level * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return x;
}

// A sample stream of interleaved frames (16-bit), loaded whole into memory.
class TestSample {
public:
    TestSample(const std::vector<float>& frames, int32 channels, int32 rate) {
        Korvane::WaveFileHandler::registerWaveType();
        Korvane::AudioAccessor::createConversionPool();
        std::string data;
        for (float v : frames) {
            const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            data += static_cast<char>(s & 0xFF);
            data += static_cast<char>((s >> 8) & 0xFF);
        }
        using namespace Korvane::WaveTests;
        const std::string name = temp.file("s.wav");
        writeFile(name, riff(chunk("fmt ", fmtPayload(1, static_cast<Korvane::uint16>(channels),
                                                      static_cast<Korvane::uint32>(rate), 16)) +
                             chunk("data", data)));
        Korvane::FNPath* path = nativePath(name);
        clip = Korvane::openAudioClip(path);
        path->release();
        stream = new SampleStream;
        if (clip && stream->openClip(clip)) loaded = stream->loadAll();
    }
    ~TestSample() {
        stream->close();
        stream->release();
        if (clip) clip->release();
    }
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;

    SampleStream* get() const { return stream; }
    bool isLoaded() const { return loaded; }

private:
    Korvane::TestSupport::TemporaryFolder temp;
    Korvane::PAudioClip* clip = nullptr;
    SampleStream* stream = nullptr;
    bool loaded = false;
};

// Plays a voice filter as the sample voice does (blocks of 128 output frames, input in chunks of 32,
// output taken 42 frames at a time, a drain of 4608 zero frames after the sample end). Answers the
// interleaved output until the voice ends or maxFrames are out.
inline std::vector<float> playVoice(VoiceStreamFilter* filter, SampleStreamReader& reader, int32 channels,
                                    int64 maxFrames) {
    const int64 total = reader.getStream()->getFrameCount();
    std::vector<float> out;
    std::vector<float> block(128 * static_cast<size_t>(channels));
    std::vector<float> chunk(32 * static_cast<size_t>(channels));
    int64 position = 0;
    int32 drain = -1;
    bool ended = false;
    while (!ended && static_cast<int64>(out.size()) / channels < maxFrames) {
        int32 have = 0;
        for (int32 guard = 0; guard < 100000; ++guard) {
            while (have < 128) {
                const int32 n =
                    filter->getOutput(block.data() + static_cast<size_t>(have) * channels, std::min(128 - have, 42));
                if (n <= 0) break;
                have += n;
            }
            if (have == 128) break;
            if (position < total) filter->setStreamPosition(position, 0, 0);
            const int32 wanted = filter->prepareBlock(128);
            if (wanted < 0) {
                ended = true;
                break;
            }
            if (drain < 0) {
                for (int32 put = 0; put < wanted;) {
                    const int32 n = std::min(32, wanted - put);
                    std::fill(chunk.begin(), chunk.end(), 0.0f);
                    if (position < total) {
                        reader.readFrames(chunk.data(), position, n, -1);
                    } else if (drain < 0) {
                        drain = 4608;
                    }
                    if (!filter->putInput(chunk.data(), n)) break;
                    position += n;
                    put += n;
                }
            } else {
                drain -= wanted;
                std::fill(chunk.begin(), chunk.end(), 0.0f);
                for (int32 put = 0; put < wanted; put += 32)
                    if (!filter->putInput(chunk.data(), 32)) break;
                if (drain <= 0) {
                    ended = true;
                    break;
                }
            }
            if (filter->process(nullptr, 0, nullptr) < 0) {
                ended = true;
                break;
            }
        }
        out.insert(out.end(), block.begin(), block.begin() + static_cast<size_t>(have) * channels);
        if (have == 0) break;
    }
    return out;
}

inline std::vector<float> channelOf(const std::vector<float>& interleaved, int32 channels, int32 channel) {
    std::vector<float> x(interleaved.size() / channels);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = interleaved[i * channels + channel];
    return x;
}

// The frequency of the largest peak of a Hann-windowed FFT of 65536 frames from the middle of the signal
// (parabolic interpolation on the log magnitude); 0 when the signal is too short.
inline double peakFrequency(const std::vector<float>& x, double rate) {
    constexpr size_t n = 65536;
    if (x.size() < n) return 0.0;
    const size_t start = (x.size() - n) / 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = x[start + i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n));
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> v = 1.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> p = a[i + k], q = a[i + k + len / 2] * v;
                a[i + k] = p + q;
                a[i + k + len / 2] = p - q;
                v *= w;
            }
        }
    }
    size_t best = 1;
    for (size_t k = 1; k < n / 2 - 1; ++k)
        if (std::abs(a[k]) > std::abs(a[best])) best = k;
    const double l = std::log(std::abs(a[best - 1]) + 1e-20), c = std::log(std::abs(a[best]) + 1e-20),
                 r = std::log(std::abs(a[best + 1]) + 1e-20);
    const double shift = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (static_cast<double>(best) + shift) * rate / static_cast<double>(n);
}

// Frames from the first to the last 64-frame window whose RMS reaches a quarter of the loudest window's.
inline int64 soundingLength(const std::vector<float>& x) {
    constexpr size_t w = 64;
    std::vector<double> rms;
    for (size_t i = 0; i + w <= x.size(); i += w) {
        double s = 0.0;
        for (size_t k = 0; k < w; ++k)
            s += static_cast<double>(x[i + k]) * x[i + k];
        rms.push_back(std::sqrt(s / w));
    }
    if (rms.empty()) return 0;
    const double limit = 0.25 * *std::max_element(rms.begin(), rms.end());
    size_t first = 0, last = 0;
    bool seen = false;
    for (size_t i = 0; i < rms.size(); ++i)
        if (rms[i] >= limit) {
            if (!seen) first = i;
            seen = true;
            last = i;
        }
    return seen ? static_cast<int64>((last - first + 1) * w) : 0;
}

} // namespace Ombrix::FilterTests
