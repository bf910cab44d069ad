// Getting from a path to audio: opening files and clips, copying and reading frames, checksums, and whole
// text and XML attribute files.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class AudioFile;
class ConstString;
class FAttributes;
class FPath;
class PAudioClip;
class String;

// The answer of computeAudioChecksum when the audio cannot be read.
constexpr uint32 kAudioChecksumFailed = 0xFFFFFFFFu;

// The audio file on a path (one reference for the caller), or null. For reading, a file whose extension
// names the wrong format is opened again with the type its content shows.
AudioFile* openAudioFile(FPath* path, bool forWriting);
// An audio clip on the path (one reference for the caller), retyped by content like openAudioFile; null
// when it cannot be made.
PAudioClip* openAudioClip(FPath* path);

// Copies frames [first, end) of source into target, written as bits-bit samples at rate. The selector
// picks the channels: a channel index (a mono file of that channel), -2 the first two channels, any
// other negative value all of them. 0 on success, -1 on failure.
int32 copyFramesTo(AudioFile* source, int64 first, int64 end, AudioFile* target, int32 bits, float rate,
                   int32 selector);
// Reads count frames from first as interleaved 32-bit floats of channels channels into buffer; the frames
// delivered, 0 on failure.
int32 readFloatFrames(AudioFile* file, int64 first, int32 count, float* buffer, int32 channels);

// The CRC-32 (zlib's, started from 0xFFFFFFFF) of the file's bytes; 0 when it cannot be opened.
uint32 computeFileChecksum(FPath* path);
// The same CRC-32 over the audio data as read frame by frame; kAudioChecksumFailed on failure.
uint32 computeAudioChecksum(FPath* path);

// The whole file as 8-bit text up to its first zero byte (files of 256 MiB and more are not read); empty
// when it cannot be read whole.
String readTextFile(FPath* path);
// Writes the text (plain ASCII as is, anything else as marked UTF-8) and a zero byte; true when all of
// it was written.
bool writeTextFile(FPath* path, const String& text);

// An XML attribute file whose root element has the given name, read into or written from attributes.
bool loadXmlAttributes(FPath* path, const char8* rootName, FAttributes& attributes);
bool saveXmlAttributes(FPath* path, const char8* rootName, FAttributes& attributes);
// The same on a path text (the path of a file).
bool loadXmlAttributes(const ConstString& pathText, const char8* rootName, FAttributes& attributes);
bool saveXmlAttributes(const ConstString& pathText, const char8* rootName, FAttributes& attributes);

} // namespace Korvane
