// Writes the seeds of the vm3c fuzz target with the format's own writer. Not part of the build; see
// README.md beside it for the command.
#include "ombrix4/streaming/compressed/vm3blockencoder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Ombrix;

namespace {

void write(const std::string& folder, const char* name, const std::vector<int16>& frames, int32 channels, uint32 rate) {
    std::vector<uint8> file;
    if (!vm3WriteFile(frames.data(), channels, static_cast<int64>(frames.size()) / channels, rate, file)) {
        std::fprintf(stderr, "%s: not written\n", name);
        return;
    }
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    unsigned state = 1;
    auto next = [&state] { // the classic recurrence: a fixed sequence
        state = state * 214013u + 2531011u;
        return static_cast<int32>((state >> 16) & 0x7FFF);
    };
    // Mono: a sine with a little noise over three blocks and a bit (a partial last block).
    std::vector<int16> sine(300);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16>(8000 * std::sin(0.05 * i) + next() % 64);
    write(folder, "mono_sine", sine, 1, 44100);
    // Stereo: a ramp against silence.
    std::vector<int16> stereo;
    for (int i = 0; i < 200; ++i) {
        stereo.push_back(static_cast<int16>(i * 37));
        stereo.push_back(0);
    }
    write(folder, "stereo_ramp", stereo, 2, 48000);
    // One block of full-scale noise: raw channel blocks.
    std::vector<int16> noise(2 * 128);
    for (int16& s : noise)
        s = static_cast<int16>(next() * 2 - 32768 + next() % 2);
    write(folder, "stereo_raw_noise", noise, 2, 96000);
    // Three channels of a full-scale square, 129 frames: two blocks, the second almost all padding.
    std::vector<int16> square;
    for (int i = 0; i < 129; ++i)
        for (int c = 0; c < 3; ++c)
            square.push_back((i / (8 + c)) % 2 ? int16(32767) : int16(-32768));
    write(folder, "three_square", square, 3, 22050);
    // Blocks of changing loudness: several runs in the block table, merged padding.
    std::vector<int16> changing;
    for (int block = 0; block < 16; ++block) {
        const int amplitude = 1 << (block % 12);
        for (int i = 0; i < 128; ++i)
            changing.push_back(static_cast<int16>(next() % (2 * amplitude) - amplitude));
    }
    write(folder, "mono_runs", changing, 1, 44100);
    // No frames at all: the header alone, an empty table.
    write(folder, "empty", {}, 1, 44100);
    return 0;
}
