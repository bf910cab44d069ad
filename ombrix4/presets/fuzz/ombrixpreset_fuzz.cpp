// Preset files as a user's file arrives: the first byte picks the body form (odd: XML), the rest is the
// file. A file that loads is written again and must load back to the same document.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/documents/documentstreams.h"
#include "ombrix4/presets/presetfiles.h"

#include <cstdlib>
#include <vector>

using namespace Ombrix;
using Korvane::FMemoryStream;
using Korvane::IPtr;

namespace {

const Korvane::FUID kClass(0x11112222, 0x33334444, 0x55556666, 0x77778888);

// A layer document without children: its identity, name and attributes are what a preset restores.
class FuzzLayer : public ObjectDoc, public ILayerDoc {
public:
    ILayerDoc* getLayerDoc() override { return this; }
    int32 getZoneCount() override { return 0; }
    ObjectDoc* getZone(int32) override { return nullptr; }
    int32 getLayerCount() override { return 0; }
    ObjectDoc* getLayer(int32) override { return nullptr; }
};

std::vector<uint8_t> storedForm(IObjectDoc* doc) {
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    if (!writeDocumentBinary(memory, doc)) std::abort();
    return std::vector<uint8_t>(memory->getData(), memory->getData() + memory->getSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerPresetClassId(kClass), true);
    (void)registered;
    if (size < 1 || size > (1u << 20)) return 0;
    const bool xml = (data[0] & 1) != 0;
    std::vector<uint8_t> file(data + 1, data + size);
    auto* doc = new FuzzLayer;
    const std::vector<uint8_t> before = storedForm(doc);
    IPtr<FMemoryStream> input(new FMemoryStream(file.data(), static_cast<Korvane::int64>(file.size())), false);
    if (loadPresetFromStream(input, doc, xml) != 0) {
        // A refused file changes nothing.
        if (storedForm(doc) != before) std::abort();
        doc->release();
        return 0;
    }
    IPtr<FMemoryStream> again(new FMemoryStream, false);
    if (writePreset(again, doc, kClass, xml) != 0) std::abort();
    again->seek(0, 0);
    auto* copy = new FuzzLayer;
    if (loadPresetFromStream(again, copy, xml) != 0) std::abort();
    if (storedForm(copy) != storedForm(doc)) std::abort();
    copy->release();
    doc->release();
    return 0;
}
