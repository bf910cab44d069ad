#include "base/io/xml/document/elementdata.h"

#include "base/core/streamer/buffer.h"
#include "base/io/xml/xmlentities.h"

namespace Korvane {

ElementData::ElementData() : Node(nullptr), text(1, 0) {}

ElementData::ElementData(const ElementData& other) : Node(other), text(other.text) {}

void ElementData::setText(const char8* bytes, int32 length) {
    if (!bytes || length < 0) length = 0;
    text.assign(bytes, bytes + length);
    text.push_back(0);
}

bool ElementData::isWhitespace() const {
    for (int32 i = 0; i < getLength(); ++i) {
        char8 c = text[i];
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') return false;
    }
    return true;
}

bool ElementData::write(IBStream* target) {
    if (getLength() == 0) return true;
    Buffer escaped;
    if (!appendXmlEscaped(escaped, text.data(), true) || !escapeXmlWhitespace(escaped, 0, false)) return false;
    return writeBytes(target, escaped.getMemory(), static_cast<int32>(escaped.getFillSize()));
}

} // namespace Korvane
