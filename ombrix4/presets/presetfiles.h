// The state header that starts every block of persistent state and every preset file, and the slot and
// layer preset files: the document (a slot with its program, or a layer) in the program-data chunk of the
// plug-in kit's preset container, behind the state header, compressed binary attribute lists or XML.
//
// Preset files are outside input: the reader takes only the chunk the container's checked list names,
// bounds the body by the header's size and by the bytes there, inflates into a bounded buffer and parses
// every list before the document is touched, so a bad file changes nothing.
#pragma once

#include "base/core/streams/ibstream.h"
#include "ombrix4/documents/objectdoc.h"

#include <string>

namespace Ombrix {

inline constexpr uint32 kStateMagic = 0x20010035;
inline constexpr uint32 kStateControllerMarker = 0x12345678;
inline constexpr uint32 kStateVersion = 0x20000003;
inline constexpr int32 kStateMaxBodySize = 0x10000000;
// The largest body an inflated binary preset may grow to.
inline constexpr int64 kPresetMaxInflatedSize = 0x10000000;
inline constexpr int32 kLoadCancelledResult = static_cast<int32>(0x81001000);

// Magic, the controller marker (controller state only), version and body size, each 4 bytes
// little-endian; the first failing write ends it with its result.
tresult writeStateHeader(Korvane::IBStream* stream, int32 bodySize, bool controllerState);
// 0, a stream's failure (a short read is one: 1), 1 for a wrong controller marker, -1 for a body size
// outside 1..0x10000000. The outputs are 0 until read.
tresult readStateHeader(Korvane::IBStream* stream, uint32& magic, uint32& version, int32& bodySize,
                        bool controllerState);
// Writes the body size into the header at the start of the stream and moves back to offset 0.
tresult patchStateHeaderSize(Korvane::IBStream* stream, int32 bodySize, bool controllerState);

// The unit kind a "QEV3UnitTypePath" text gives: 0 layer preset ("program/layer"), 1 program preset
// ("program"), 2 anything else or no text.
int32 presetUnitKindOfText(const char8* unitTypePath);

// The plug-in class identifiers whose preset files are read.
void registerPresetClassId(const FUID& classId);
bool isKnownPluginClassId(const FUID& classId);

// Reads a preset into a slot document (its program, then the slot) or a layer document; 0, 1, a header
// result, or the cancellation code. Nothing is changed unless the whole body was read.
int32 loadPresetFromStream(Korvane::IBStream* stream, IObjectDoc* document, bool xmlForm);
int32 loadPresetFromUrl(const std::u16string& path, IObjectDoc* document, bool xmlForm);
// Writes the document as a whole preset file; 0, or 1 when any step failed.
int32 writePreset(Korvane::IBStream* stream, IObjectDoc* document, const FUID& classId, bool xmlForm);
// The save step on an opened stream: the context's save file name is the path while the document is
// written.
int32 writePresetForUrl(Korvane::IBStream* stream, const std::u16string& path, IObjectDoc* document,
                        const FUID& classId, bool xmlForm);
// Writes through a temporary file renamed over the old one only when the whole file was written.
int32 savePresetToUrl(const std::u16string& path, IObjectDoc* document, const FUID& classId, bool xmlForm);

// Makes the new, empty slot and program documents a slot preset is loaded into (installed by the
// instrument documents); without them slot presets cannot be loaded.
struct PresetDocumentFactories {
    IObjectDoc* (*newSlot)() = nullptr;
    IObjectDoc* (*newProgram)() = nullptr;
};
void setPresetDocumentFactories(const PresetDocumentFactories& factories);

// Loads a slot preset (from the path, else from the stream) into new documents and makes the loaded program
// the target slot's program as one undo step titled after it; 0, -1, or the loader's result. The target is
// changed only once everything was loaded and checked.
int32 loadSlotPreset(const std::u16string* path, Korvane::IBStream* stream, IObjectDoc* targetSlot, bool xmlForm);

} // namespace Ombrix
