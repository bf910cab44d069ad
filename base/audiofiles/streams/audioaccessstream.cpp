// The cursor that reads and writes the frames of an audio stream.
#include "base/audiofiles/streams/audioaccessstream.h"

namespace Korvane {

AudioAccessStream::~AudioAccessStream() = default;

bool AudioAccessStream::closeStream() {
    return true;
}

void AudioAccessStream::releaseStream() {
    delete this;
}

} // namespace Korvane
