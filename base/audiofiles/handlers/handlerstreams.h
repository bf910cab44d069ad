// The access streams a handler hands out over a byte stream.
#pragma once

namespace Korvane {

class AudioAccessStream;
class AudioFile;
class FStream;

// A plain access stream over the byte stream, which it takes over (closed when the access stream is).
AudioAccessStream* newFileAccessStream(AudioFile* file, FStream* stream);
// A block-cached reading access stream over the byte stream, which it takes over.
AudioAccessStream* newBlockAccessStream(AudioFile* file, FStream* stream);
// Forgets the shared block cache of the file (when the file goes).
void dropFileBlockCache(AudioFile* file);

} // namespace Korvane
