#include "base/audiofiles/handlers/handlerstreams.h"

#include "base/audiofiles/access/audioblockbuffers.h"
#include "base/audiofiles/access/audiofileaccessstream.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/fnfilesystem.h"

#include <new>

namespace Korvane {

AudioAccessStream* newFileAccessStream(AudioFile* file, FStream* stream) {
    auto* access = new (std::nothrow) AudioFileAccessStream(file, stream);
    if (!access) FNFileSystem::instance().closeStream(stream);
    return access;
}

AudioAccessStream* newBlockAccessStream(AudioFile* file, FStream* stream) {
    auto* access = new (std::nothrow) AudioBlockAccessStream(file, stream);
    if (!access) FNFileSystem::instance().closeStream(stream);
    return access;
}

void dropFileBlockCache(AudioFile* file) {
    AudioBlockBuffers::dropBlockCache(file);
}

} // namespace Korvane
