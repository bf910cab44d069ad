#include "base/audiofiles/peaks/peakimagesupport.h"

#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/core/text/translatedtext.h"

#include <limits>

namespace Korvane {

TranslatableText updateImageText{u"Update Image"};
TranslatableText updatingImageText{u"Updating Image on \"%s\""};

AudioBufferPool& peakBlockPool() {
    static AudioBufferPool pool(0);
    return pool;
}

void setupImageCacheBlocks(AudioImageCache& cache, int32 blockLength, int32 blockCount) {
    cache.blockLength = blockLength;
    if (cache.blockTable.getCapacity() > 0) peakBlockPool().release(cache.blockTable);
    if (blockCount > 0 && blockCount <= std::numeric_limits<int32>::max() / 8)
        peakBlockPool().acquire(cache.blockTable, static_cast<uint32>(blockCount) * 8);
    cache.blockTable.setUsed(0);
}

void dropImageCache(AudioImageFile& image) {
    image.resetPairs();
}

void setFlagBit2(uint32& flags, bool on) {
    flags = on ? (flags | 4u) : (flags & ~4u);
}

void setFlagBit4(uint32& flags, bool on) {
    flags = on ? (flags | 16u) : (flags & ~16u);
}

} // namespace Korvane
