#include "base/plugininterface/testmodule/kitteststate.h"

#include "base/core/streamer/ibstreamer.h"

#include <initializer_list>

namespace KitTestModule {

using namespace Korvane;

bool ProcessorState::write(IBStream* stream) const {
    if (!stream) return false;
    IBStreamer streamer(stream);
    return streamer.writeInt32(kVersion) && streamer.writeDouble(gain) && streamer.writeDouble(mode) &&
           streamer.writeDouble(bypass) && streamer.writeDouble(transpose) && streamer.writeInt32(noteCount);
}

bool ProcessorState::read(IBStream* stream) {
    if (!stream) return false;
    IBStreamer streamer(stream);
    ProcessorState read;
    int32 version = 0;
    if (!streamer.readInt32(version) || version != kVersion) return false;
    if (!streamer.readDouble(read.gain) || !streamer.readDouble(read.mode) || !streamer.readDouble(read.bypass) ||
        !streamer.readDouble(read.transpose) || !streamer.readInt32(read.noteCount))
        return false;
    // Outside input: normalized values stay within 0 .. 1 (which also keeps NaN out).
    for (double value : {read.gain, read.mode, read.bypass, read.transpose})
        if (!(value >= 0. && value <= 1.)) return false;
    if (read.noteCount < 0) return false;
    *this = read;
    return true;
}

} // namespace KitTestModule
