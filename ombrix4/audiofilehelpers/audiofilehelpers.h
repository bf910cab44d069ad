// What the importers need of an audio file that carries slices (a sliced loop, or any file with a slice
// list attribute): whether it has slices, the slices as the slice player's list, and for a sliced loop a
// plain wave copy of its audio that ordinary sample zones can stream.
#pragma once

namespace Korvane {
class AudioFile;
class AudioFileHandler;
class REX2FileHandler;
} // namespace Korvane

namespace Ombrix {

class SliceList;

// True when loadSliceInfo succeeds for the file into a scratch list, without a wave copy.
bool hasSlices(Korvane::AudioFile* audioFile);

// False without a file. Otherwise loads the file's header, then answers true when renderSlicedLoop
// succeeds, else the answer of readSliceList. With waveFile, a sliced loop's wave copy is handed out there
// (one reference for the caller).
bool loadSliceInfo(Korvane::AudioFile* audioFile, SliceList& sliceList, Korvane::AudioFile** waveFile);

// Only for a file of the sliced-loop handler (false for any other). With waveFile, the wave copy
// "wav/<name>.wav" beside the file is made when missing (an existing copy is reused unchanged), opened and
// handed out; then the slice list is read. On failure no wave file is handed out.
bool renderSlicedLoop(Korvane::AudioFile* audioFile, SliceList& sliceList, Korvane::AudioFile** waveFile);

// Appends the slices of the file's "AudioREXSliceList" attribute, in order, and takes the file's tempo and
// PPQ base when the list has entries. False when the file has no slice list.
bool readSliceList(Korvane::AudioFile* audioFile, SliceList& sliceList);

// The handler itself when it is the sliced-loop handler, else null.
Korvane::REX2FileHandler* asSlicedLoopHandler(Korvane::AudioFileHandler* handler);

} // namespace Ombrix
