// Bridges between FAttributes and the two other kinds of attribute list: an owner that keeps a
// name-keyed or identifier-keyed list carries it into a nested FAttributes under one entry name when it
// stores its state, and back when it restores it.
#pragma once

#include "base/core/attributes/fattributelist.h"
#include "base/io/attributes/fintidattributelist.h"

namespace Korvane {

class FAttributes;

// The entry name used when none is given.
inline constexpr const char8* kAdditionalAttributesName = "Additional Attributes";

// Carries the list's exportable entries (not marked kNoExport, not plain member pointers) into a new
// FAttributes stored under the name (null: "Additional Attributes"). Numbers are copied; texts and objects
// are borrowed (texts of an identifier-keyed list are first made wide in place), so the nested list is only
// valid while the source list is unchanged: write it at once. An identifier becomes its four bytes, lowest
// first, as a name when they are ASCII up to the first zero byte, else "IntID:" and the decimal number.
// Nothing is stored (and an existing entry is left alone) when no entry is carried. True.
bool storeIntIDList(FAttributes& attributes, FIntIDAttributeList& list, const char8* name = nullptr);
bool storeAttributeList(FAttributes& attributes, FAttributeList<>& list, const char8* name = nullptr);

// Carries the nested FAttributes under the name back into the list: numbers set, texts copied in their
// width, objects (wrappers replaced by their objects) taken over with a reference of their own. With
// onlyMissing, entries the list already holds are left as they are. An empty list restored with
// onlyMissing false gets every entry appended. False when there is no nested FAttributes under the name.
bool restoreIntIDList(FAttributes& attributes, FIntIDAttributeList& list, const char8* name = nullptr,
                      bool onlyMissing = false);
bool restoreAttributeList(FAttributes& attributes, FAttributeList<>& list, const char8* name = nullptr,
                          bool onlyMissing = false);

} // namespace Korvane
