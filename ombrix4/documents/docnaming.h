// Names for new documents that do not collide with their siblings, look-ups of children by name, the
// delete command, and the titles of the document commands.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

#include <string>

namespace Ombrix {

// Command titles; "%0" stands for a document's name.
namespace CommandTitles {
inline constexpr const char16* kCleanLayer = u"Clean Layer";
inline constexpr const char16* kCopyLayer = u"Copy Layer";
inline constexpr const char16* kMoveLayer = u"Move Layer";
inline constexpr const char16* kDelete = u"Delete '%0'";
inline constexpr const char16* kApplyLayerOffsets = u"Apply Layer Offsets to Zones";
inline constexpr const char16* kLoadLayerPreset = u"Load Layer Preset";
inline constexpr const char16* kLoadSlotPreset = u"Load Slot Preset";
inline constexpr const char16* kLoad = u"Load '%0'";
} // namespace CommandTitles

// Replaces "%0" to "%4" by the arguments (missing ones by empty texts).
std::u16string formatTitle(const std::u16string& format, const std::u16string& arg0 = {},
                           const std::u16string& arg1 = {}, const std::u16string& arg2 = {},
                           const std::u16string& arg3 = {}, const std::u16string& arg4 = {});

// A zone name no zone of the layer carries: the base without a trailing " <number>", numbered when that
// is taken or when alwaysNumber is set.
std::u16string makeUniqueZoneName(ILayerDoc* layer, const std::u16string& baseName, bool alwaysNumber);
// The name of a new sub-layer of a layer or program.
std::u16string makeNewSubLayerName(IObjectDoc* layer);

int32 indexOfZoneByName(ILayerDoc* layer, const std::u16string& name);
int32 indexOfSubLayerByName(ILayerDoc* layer, const std::u16string& name);
int32 indexOfMidiModuleByName(IObjectDoc* layer, const std::u16string& name);
// The first sub-layer of that name; with recursive, the sub-layers of each sub-layer after all direct ones.
ObjectDoc* findSubLayerByName(ILayerDoc* layer, const std::u16string& name, bool recursive);

// Deletes the program at the index of the instance's bank, freeing and resetting the slots that play it,
// and puts an empty program named "Program <index + 1>" in its place, as one undo step; 1, or 0
// (nothing of it remains).
int32 deleteBankProgram(IObjectDoc* instance, int32 index);
// Deletes the document from its parent as one undo step; 0, or -1 (nothing of it remains).
int32 deleteDocument(IObjectDoc* document);

} // namespace Ombrix
