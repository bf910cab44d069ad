// The format fields of a wave format the file model does not decode itself.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

// Keeps the format chunk of an encoded wave format (any tag other than integer PCM, IEEE float and
// wave-extensible), so that such a file keeps its exact format chunk when its header is written again.
// An audio file holds at most one, as the object value of its attribute "Codec Attributes".
//
// The extension size never exceeds the buffer; without a buffer it is 0 unless setExtensionSize claimed
// one; storedExtensionSize answers what a writer puts in the file. Not registered with the class factory.
class CodecAttributes : public CmObject {
public:
    KR_DECLARE_CLASS(CodecAttributes, CmObject)

    // Tag 0, block align 1, 0 bytes per second, no extension.
    CodecAttributes() noexcept = default;
    // Duplicates the extension bytes when both size and buffer are there; else size 0 and no buffer.
    // Should the copy of the bytes fail, the copy has no extension either.
    CodecAttributes(const CodecAttributes& other);
    CodecAttributes& operator=(const CodecAttributes&) = delete;
    // Frees the extension buffer.
    ~CodecAttributes() override;

    CmObject* clone() const override;

    // The 16-bit tag of the format chunk.
    int32 getFormatTag() const { return formatTag; }
    void setFormatTag(int32 value) { formatTag = value; }
    int32 getBlockAlign() const { return blockAlign; }
    void setBlockAlign(int32 value) { blockAlign = value; }
    int32 getAverageBytesPerSecond() const { return averageBytesPerSecond; }
    void setAverageBytesPerSecond(int32 value) { averageBytesPerSecond = value; }

    uint32 getExtensionSize() const { return extensionSize; }
    // The extension bytes (getExtensionSize of them), or null.
    uint8* getExtension() { return extension; }
    const uint8* getExtension() const { return extension; }
    // The size a writer stores: 0 when there is no buffer.
    uint32 storedExtensionSize() const { return extension ? extensionSize : 0; }

    // Makes room for size extension bytes: when the size differs from the present one, the buffer is
    // freed and a new one of that size made (none for 0); the bytes are then the caller's to fill. False
    // (size 0, no buffer) when the memory cannot be had. Sizes come from files: the caller bounds them by
    // the bytes the file holds before asking.
    bool resizeExtension(uint32 size);
    // resizeExtension (size), then copies the bytes in (none when bytes is null: the room stays zeroed).
    bool setExtension(const void* bytes, uint32 size);
    // Without a buffer: sets the size field alone (the size a stored form claims; storedExtensionSize stays
    // 0). With a buffer: resizeExtension (size), so that the size never exceeds the buffer.
    void setExtensionSize(uint32 size);

private:
    void freeExtension();

    int32 formatTag = 0;
    int32 blockAlign = 1;
    int32 averageBytesPerSecond = 0;
    uint32 extensionSize = 0;
    uint8* extension = nullptr;
};

} // namespace Korvane
