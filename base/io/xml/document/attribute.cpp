#include "base/io/xml/document/attribute.h"

#include "base/core/streamer/buffer.h"
#include "base/io/xml/xmlentities.h"

namespace Korvane {

Attribute::Attribute(const char16* name, const char16* value) : Node(name), value(value ? value : u"") {}

Attribute::Attribute(const Attribute& other) : Node(other), value(other.value) {}

bool Attribute::write(IBStream* target) {
    Buffer escaped;
    if (!appendXmlEscapedWide(escaped, name.text16())) return false;
    escaped.put(static_cast<char8>('='));
    escaped.put(static_cast<char8>('"'));
    const uint32 start = escaped.getFillSize();
    if (!appendXmlEscapedWide(escaped, value.text16()) || !escapeXmlWhitespace(escaped, start, true)) return false;
    escaped.put(static_cast<char8>('"'));
    return writeBytes(target, escaped.getMemory(), static_cast<int32>(escaped.getFillSize()));
}

} // namespace Korvane
