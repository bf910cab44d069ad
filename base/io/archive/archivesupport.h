// What the object archives of the stream family share: class look-up and checked object creation by
// class name, and the stream form of class names (32-bit length counting the terminating zero, then
// the bytes and the zero).
#pragma once

#include "base/core/object/ftypes.h"

#include <string>

namespace Korvane {

class CmObject;
class FStream;
class MetaClass;

namespace ArchiveSupport {

// Class names are short identifiers; a longer stored name counts as unreadable.
constexpr int32 kMaxClassNameSize = 1024;
// Objects nested deeper than this while reading fail instead of exhausting the stack.
constexpr int32 kMaxNesting = 256;

// The registered class of that name, or null.
const MetaClass* findClass(const char8* name);
// A new object of the class (one reference for the caller), or null when the class makes none or
// makes something that is not a CmObject.
CmObject* createObject(const MetaClass* metaClass);

enum class TextRead { kText, kNone, kFailed };
// Reads a class name: kNone for a length of 0 or less, kFailed when the stream fails, the length exceeds
// kMaxClassNameSize or the bytes left (bytesLeft; pass a very large number when the end is unknown).
TextRead readText(FStream& stream, std::string& text, int64 bytesLeft);
// Writes a class name; false when it is too long or the stream did not take it.
bool writeText(FStream& stream, const char8* text);

} // namespace ArchiveSupport
} // namespace Korvane
