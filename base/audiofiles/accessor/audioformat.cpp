// A stored audio format: rate, sample size and channel count.
#include "base/audiofiles/accessor/audioformat.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AudioFormat, CmObject)

bool AudioFormat::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (streamer) {
        float storedRate = 0.0f;
        int16 storedSize = 0;
        int16 storedChannels = 0;
        if (streamer->readFloat(storedRate) && streamer->readInt16(storedSize) && streamer->readInt16(storedChannels)) {
            rate = storedRate;
            sampleSize = storedSize;
            channels = storedChannels;
        }
    }
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AudioFormat::write(FObjectArchive& archive) {
    if (FStreamer* streamer = archive.getStreamer()) {
        streamer->writeFloat(rate);
        streamer->writeInt16(sampleSize);
        streamer->writeInt16(channels);
    }
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool AudioFormat::storeAttributes(FAttributes& attributes) {
    attributes.setFloat("rate", rate);
    attributes.setInt("sampleSize", sampleSize);
    attributes.setInt("channels", channels);
    return true;
}

bool AudioFormat::restoreAttributes(FAttributes& attributes) {
    double storedRate = 0.0;
    if (attributes.getDouble("rate", storedRate)) rate = static_cast<float>(storedRate);
    int16 value = 0;
    if (attributes.getInt16("sampleSize", value)) sampleSize = value;
    if (attributes.getInt16("channels", value)) channels = value;
    return true;
}

} // namespace Korvane
