#include "base/core/collections/buffers/cmbuffer.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/streamer/fstreamer.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmBuffer, CmObject)

namespace {

// The reader's memory grows by at most this much, or by what it already holds, per step: a corrupt size
// never allocates far beyond the bytes that actually arrive.
constexpr uint32 kReadStep = 64 * 1024;

} // namespace

CmBuffer::~CmBuffer() = default;

bool CmBuffer::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf(CmBuffer::staticClassName(), true)) return false;
    const CmBuffer* buffer = dynamic_cast<const CmBuffer*>(other);
    return buffer && static_cast<const Buffer&>(*this) == static_cast<const Buffer&>(*buffer);
}

bool CmBuffer::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    return streamer && readBuffer(*this, *streamer);
}

bool CmBuffer::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    return streamer && writeBuffer(*this, *streamer);
}

bool writeBuffer(const Buffer& buffer, FStreamer& streamer) {
    const uint32 size = buffer.getSize();
    if (!streamer.writeInt32u(size)) return false;
    if (!streamer.writeInt32(static_cast<int32>(buffer.getFillSize()))) return false;
    return size == 0 || streamer.writeRaw(buffer.getMemory(), size) == static_cast<int64>(size);
}

bool readBuffer(Buffer& buffer, FStreamer& streamer) {
    uint32 size = 0;
    int32 fill = 0;
    if (!streamer.readInt32u(size) || !streamer.readInt32(fill)) return false;
    if (fill < 0 || static_cast<uint32>(fill) > size) return false;
    Buffer incoming;
    uint32 have = 0;
    while (have < size) {
        uint32 step = have > kReadStep ? have : kReadStep;
        uint32 chunk = size - have < step ? size - have : step;
        if (!incoming.setSize(have + chunk)) return false;
        if (streamer.readRaw(incoming.getMemory() + have, chunk) != static_cast<int64>(chunk)) return false;
        have += chunk;
    }
    if (!incoming.setFillSize(static_cast<uint32>(fill))) return false;
    buffer.takeFrom(incoming);
    return true;
}

} // namespace Korvane
