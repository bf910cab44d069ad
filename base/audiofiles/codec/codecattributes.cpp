// The format fields of a wave format the file model does not decode itself.
#include "base/audiofiles/codec/codecattributes.h"

#include <cstring>
#include <new>

namespace Korvane {

CodecAttributes::CodecAttributes(const CodecAttributes& other)
    : CmObject(other), formatTag(other.formatTag), blockAlign(other.blockAlign),
      averageBytesPerSecond(other.averageBytesPerSecond) {
    if (other.extension && other.extensionSize > 0) setExtension(other.extension, other.extensionSize);
}

CodecAttributes::~CodecAttributes() {
    freeExtension();
}

CmObject* CodecAttributes::clone() const {
    return new (std::nothrow) CodecAttributes(*this);
}

void CodecAttributes::freeExtension() {
    delete[] extension;
    extension = nullptr;
    extensionSize = 0;
}

bool CodecAttributes::resizeExtension(uint32 size) {
    if (extension && size == extensionSize) return true;
    freeExtension();
    if (size == 0) return true;
    extension = new (std::nothrow) uint8[size]();
    if (!extension) return false;
    extensionSize = size;
    return true;
}

bool CodecAttributes::setExtension(const void* bytes, uint32 size) {
    if (!resizeExtension(size)) return false;
    if (bytes && size > 0) std::memcpy(extension, bytes, size);
    return true;
}

void CodecAttributes::setExtensionSize(uint32 size) {
    if (extension)
        resizeExtension(size);
    else
        extensionSize = size;
}

} // namespace Korvane
