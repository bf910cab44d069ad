// The handler of sliced-loop files read through the sliced-loop library: the loop's format, tempo and slice
// positions become the file's attributes, and its audio is one stream of the slices, each followed by a
// quarter second of silence. Without the library the type is never registered.
#pragma once

#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/rex2/rex2library.h"
#include "base/audiofiles/streams/audioaccessstream.h"

#include <memory>
#include <vector>

namespace Korvane {

class FFileType;

// The sliced-loop file handler. Not creatable by class name: only the handler registry makes it.
class REX2FileHandler : public AudioFileHandler {
    KR_DECLARE_CLASS(REX2FileHandler, AudioFileHandler)

    explicit REX2FileHandler(AudioFile* file = nullptr);
    REX2FileHandler(const REX2FileHandler& other);
    ~REX2FileHandler() override;

    CmObject* clone() const override;

    // A stream that renders the slices, whatever the mode.
    AudioAccessStream* createReadStream(int32 mode) override;
    // Sliced-loop files are never written.
    AudioAccessStream* createWriteStream(int32) override { return nullptr; }
    bool parseHeader(FStream* stream) override;
    bool canSave() override { return false; }
    bool writeHeader(FStream*) override { return false; }
    bool rewriteHeader(FStream*) override { return false; }
    void copyAttributes(const KrMedia::PAttributes&) override {}
    void removeUnsupportedAttributes() override {}
    int64 getDataOffset() override { return 0; }
    void sampleRateChanged(float, float) override {}
    int64 getMaxFrameCount() override { return 0x7FFFFFFF; }

    // Preview through the library.
    bool canPreview() const { return document != nullptr; }
    bool startPreview();
    bool stopPreview();
    bool renderPreview(int32 frames, float* left, float* right);
    int64 getPreviewLength();

    // Registers the "REX2 File" type with the file-type list and the handler registry; once only.
    static bool registerType();

protected:
    // The document shared with clones.
    std::shared_ptr<REX2Library::Document> document;
};

// Renders the slices of a sliced-loop document as interleaved 32-bit floats.
class REX2FileAccessStream : public AudioAccessStream {
public:
    REX2FileAccessStream(AudioStream* owner, std::shared_ptr<REX2Library::Document> document);

    int32 readFrames(int32 count, void* buffer) override;
    // Sliced loops are not written.
    int32 writeFrames(int32, const void*) override { return -1; }
    // Only the current position and 0 can be reached.
    int64 seekFrame(int64 position) override;
    int64 tellFrame() override;

private:
    std::shared_ptr<REX2Library::Document> document;
    std::vector<float> left, right;
    int32 slice = -1;
    int32 sliceLength = 0;
    int64 slicePosition = 0;
    int64 streamPosition = 0;
};

// Preview playback of a sliced loop on its own document.
class REX2Previewer : public CmObject {
    KR_DECLARE_CLASS(REX2Previewer, CmObject)

    // A previewer on the file at the path, or null while previews are disabled.
    static REX2Previewer* create(FPath* path);

    bool isValid() const { return document && document->isValid(); }
    bool startPreview();
    bool stopPreview();
    bool renderPreview(int32 frames, float* left, float* right);
    int64 getPreviewLength();

private:
    REX2Previewer() = default;
    std::shared_ptr<REX2Library::Document> document;
};

// The "REX2 File" type.
const FFileType* rex2FileType();

} // namespace Korvane
