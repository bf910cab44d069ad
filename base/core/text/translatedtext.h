// Translatable text constants: every user-visible English text is a key that is looked up once in the
// active translation table and answered from the constant itself afterwards. This program loads no
// translation table yet, so a key translates to itself.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// One translatable text constant (a static object where the text is declared).
struct TranslatableText {
    const char16* key = nullptr;         // the English text; not owned
    const char16* translation = nullptr; // null until the first lookup; not owned
};

// The translation of a key in the active table: the key itself when there is none (null only for a null
// key).
const char16* translateText(const char16* key);
// The translation of a text constant, looked up on first use and kept in the constant; never null (an
// empty or missing translation gives an empty text).
const char16* getTranslatedText(TranslatableText& text);
// The same operation under its second name.
inline const char16* translatedText(TranslatableText& text) {
    return getTranslatedText(text);
}

} // namespace Korvane
