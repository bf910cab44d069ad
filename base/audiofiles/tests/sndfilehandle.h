// A libsndfile handle for the tests that check our audio files against libsndfile: open for reading, or for
// writing with a rate, channel count and format; closed with the object.
#pragma once

#include <sndfile.h>

#include <string>

namespace Korvane::AudioFileTests {

struct SndFile {
    SNDFILE* handle = nullptr;
    SF_INFO info{};
    explicit SndFile(const std::string& name) { handle = sf_open(name.c_str(), SFM_READ, &info); }
    SndFile(const std::string& name, int rate, int channels, int format) {
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        handle = sf_open(name.c_str(), SFM_WRITE, &info);
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    ~SndFile() {
        if (handle) sf_close(handle);
    }
};

} // namespace Korvane::AudioFileTests
