#include "base/io/paths/pathtexts.h"

namespace Korvane::PathTexts {

// No translation table is loaded in this build, so a text translates to its key.
const String& untitled() {
    static const String text(u"Untitled");
    return text;
}

const String& directory() {
    static const String text(u"Directory");
    return text;
}

} // namespace Korvane::PathTexts
