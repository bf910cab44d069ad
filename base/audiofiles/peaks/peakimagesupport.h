// Shared pieces of the peak image code: the pool the image caches take their block tables from, the
// progress texts of an image update, and small operations on caches, images and flag words.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class AudioBufferPool;
class AudioImageCache;
class AudioImageFile;
struct TranslatableText;

// The pool of the image caches' block tables (no limit on spares; emptied at exit).
AudioBufferPool& peakBlockPool();

// "Update Image", and "Updating Image on \"%s\"" (%s: the name of the audio being imaged).
extern TranslatableText updateImageText;
extern TranslatableText updatingImageText;

// Sets the cache's block length and takes a block table of blockCount x 8 bytes from the peak block pool,
// with nothing in it yet. A count of 0 or less takes no table.
void setupImageCacheBlocks(AudioImageCache& cache, int32 blockLength, int32 blockCount);
// Sets the image's length to 0 and releases its cache.
void dropImageCache(AudioImageFile& image);
// Sets (on) or clears bit 2 (value 4), respectively bit 4 (value 16), of a 32-bit flags word.
void setFlagBit2(uint32& flags, bool on);
void setFlagBit4(uint32& flags, bool on);

} // namespace Korvane
