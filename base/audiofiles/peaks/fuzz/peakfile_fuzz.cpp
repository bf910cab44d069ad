// Peak files as they lie on disk beside audio: the bytes are written as the peak file of a small wave file
// and opened as the audio file's peak data. A file that is accepted holds exactly the pairs the audio
// needs and every one of them can be read; one that is refused is rebuilt, and the rebuilt file is
// accepted and holds the audio's true figures.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

// Larger inputs show nothing a smaller one cannot.
constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kFrames = 700;
constexpr int32 kChannels = 2;

void check(bool promise) {
    if (!promise) std::abort();
}

std::string littleEndian(uint32 value, int32 bytes) {
    std::string out;
    for (int32 i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The folder with the wave file, made once for the process.
struct Fixture {
    std::filesystem::path folder;
    std::string audio;
    std::string peak;
    std::vector<PeakPair> truth;
    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("peakfile_fuzz_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        audio = (folder / "audio.wav").string();
        peak = (folder / "audio.peak").string();
        std::string frames;
        for (int32 i = 0; i < kFrames * kChannels; ++i)
            frames += littleEndian(static_cast<uint32>((i * 2654435761u) >> 16), 2);
        std::string fmt = littleEndian(1, 2) + littleEndian(kChannels, 2) + littleEndian(8000, 4) +
                          littleEndian(8000 * 4, 4) + littleEndian(4, 2) + littleEndian(16, 2);
        std::string body = "WAVEfmt " + littleEndian(16, 4) + fmt + "data" +
                           littleEndian(static_cast<uint32>(frames.size()), 4) + frames;
        std::ofstream(audio, std::ios::binary) << "RIFF" << littleEndian(static_cast<uint32>(body.size()), 4) << body;
        // The audio is older than every peak file written later.
        std::filesystem::last_write_time(audio, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
        AudioAccessor::createConversionPool();
        WaveFileHandler::registerWaveType();
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

AudioFile* openAudio(const std::string& name) {
    String text;
    text.assignFromUtf8(name.c_str());
    auto* path = new FNPath(text, FPath::kFile);
    auto* file = new AudioFile(path);
    path->release();
    file->setHandler(new WaveFileHandler(file));
    file->ensureHeader();
    return file;
}

std::vector<PeakPair> allPairs(AudioImageFile& image) {
    std::vector<PeakPair> pairs;
    IAudioImageAccessor* accessor = image.createAccessor(0, 0, kChannels, 256);
    check(accessor != nullptr);
    for (uint64 i = 0; i < image.getPairCount(); ++i) {
        PeakPair pair;
        check(accessor->getPair(static_cast<int64>(i), pair));
        pairs.push_back(pair);
    }
    delete accessor;
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Fixture& f = fixture();
    std::ofstream(f.peak, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    AudioFile* audio = openAudio(f.audio);
    {
        AudioImageFile::isValidAudioImage(f.peak, audio);
        AudioImageFile image(audio, f.peak, true);
        if (!image.isIncomplete()) {
            // An existing file may give its own frames per pair.
            const int32 block = image.getBlockFrames();
            check(block > 0);
            const uint64 expected = static_cast<uint64>((kFrames + block - 1) / block) * kChannels;
            check(image.getPairCount() == expected);
            allPairs(image);
            if (IAudioImageAccessor* coarse = image.createAccessor(0, 0, kChannels, 8192)) {
                PeakPair pair;
                coarse->getMaxPair(0, 10, 1, pair);
                check(image.isCache(coarse));
            }
        } else {
            // Never trusted: rebuilt from the audio, then accepted with the audio's figures.
            check(image.build());
            AudioImageFile again(audio, f.peak, true);
            check(!again.isIncomplete());
            const std::vector<PeakPair> pairs = allPairs(again);
            if (f.truth.empty()) f.truth = pairs;
            check(pairs.size() == f.truth.size());
            for (size_t i = 0; i < pairs.size(); ++i)
                check(pairs[i].max == f.truth[i].max && pairs[i].min == f.truth[i].min);
        }
    }
    audio->release();
    return 0;
}
