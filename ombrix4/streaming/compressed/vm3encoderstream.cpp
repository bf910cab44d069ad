#include "ombrix4/streaming/compressed/vm3encoderstream.h"

#include "ombrix4/streaming/compressed/vm3decoderinfo.h"

#include <algorithm>

namespace Ombrix {

using namespace Korvane;

VM3EncoderStream::VM3EncoderStream(FStream* target, int32 channels) : target(target), encoder(channels) {
    if (target) target->addRef();
    if (encoder.isValid()) frames.resize(static_cast<size_t>(kVM3FramesPerBlock) * channels);
}

VM3EncoderStream::~VM3EncoderStream() {
    if (target) target->release();
}

int64 VM3EncoderStream::readRaw(void*, int64) {
    return 0;
}

int64 VM3EncoderStream::writeRaw(const void* buffer, int64 size) {
    if (!buffer || size <= 0 || flushed || !encoder.isValid()) return 0;
    const int64 blockBytes = static_cast<int64>(frames.size()) * 2;
    const auto* bytes = static_cast<const uint8*>(buffer);
    int64 taken = 0;
    while (size - taken >= blockBytes) {
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<int16>(static_cast<uint16>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        if (!encoder.addBlock(frames.data(), kVM3FramesPerBlock)) break;
        bytes += blockBytes;
        taken += blockBytes;
    }
    return taken;
}

int64 VM3EncoderStream::seek(int64, int32) {
    return -1;
}

int64 VM3EncoderStream::tell() {
    return static_cast<int64>(encoder.getBlockCount()) * static_cast<int64>(frames.size()) * 2;
}

CmObject* VM3EncoderStream::clone() const {
    return nullptr;
}

void VM3EncoderStream::flush() {
    if (!flushed && target) {
        flushed = true;
        if (encoder.isValid() && encoder.fitBlockTable() && target->seek(kVM3HeaderSize, kSeekSet) == kVM3HeaderSize) {
            // Each block behind the previous one, then zeros up to its run's size.
            const std::vector<uint8> pad(static_cast<size_t>(kVM3MaxChannelBlock) * encoder.getChannelCount(), 0);
            bool ok = true;
            for (int32 block = 0; ok && block < encoder.getBlockCount(); ++block) {
                const int64 coded = encoder.getCodedSize(block);
                const int64 padding = encoder.getPaddedSize(block) - coded;
                ok = target->writeRaw(encoder.getBlockBytes(block), coded) == coded &&
                     (padding == 0 || target->writeRaw(pad.data(), padding) == padding);
            }
            dataWritten = ok;
        }
    }
    if (target) target->flush();
}

} // namespace Ombrix
