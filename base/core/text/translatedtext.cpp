#include "base/core/text/translatedtext.h"

namespace Korvane {

namespace {

// The empty text answered for an empty or missing translation; lives for the whole run.
constexpr char16 kEmptyText[] = u"";

} // namespace

const char16* translateText(const char16* key) {
    // No translation table is active: every key stands for itself.
    return key;
}

const char16* getTranslatedText(TranslatableText& text) {
    if (text.translation) return text.translation;
    const char16* found = translateText(text.key);
    if (found && found[0] != 0) {
        text.translation = found;
        return found;
    }
    text.translation = kEmptyText;
    return kEmptyText;
}

} // namespace Korvane
