#include "base/io/xml/document/node.h"

#include "base/core/streams/ibstream.h"
#include "base/core/text/utf8text.h"

#include <cstring>

namespace Korvane {

Node::Node(const char16* name) : name(name ? name : u"") {
    this->name.toWideString();
}

Node::Node(const Node& other) : FObject(other), name(other.name) {}

bool Node::writeBytes(IBStream* target, const void* bytes, int32 count) {
    if (count <= 0) return true;
    if (!target || !bytes) return false;
    int32 written = 0;
    if (target->write(bytes, count, &written) != kResultOk) return false;
    return written == count;
}

bool Node::writeText8(IBStream* target, const char8* text) {
    return writeBytes(target, text, static_cast<int32>(std::strlen(text)));
}

bool Node::writeWideUtf8(IBStream* target, const String& text) {
    if (text.isEmpty()) return true;
    const std::string bytes = toUtf8(text);
    return !bytes.empty() && writeBytes(target, bytes.data(), static_cast<int32>(bytes.size()));
}

} // namespace Korvane
