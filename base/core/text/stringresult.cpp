// ConstString: handing the whole text to the text interfaces of another object.
#include "base/core/text/constring.h"

#include "base/core/object/istring.h"
#include "base/core/text/fstring.h"

namespace Korvane {

void ConstString::copyToResult(IStringResult* result) const {
    if (!result) return;
    if (!wide) {
        result->assign8(text8());
        return;
    }
    void* answered = nullptr;
    if (result->queryInterface(IString::iid.toTUID(), &answered) == kResultOk && answered) {
        auto* string = static_cast<IString*>(answered);
        string->assignWide(text16());
        string->release();
        return;
    }
    // The result takes 8-bit text only: narrow a copy to the ANSI code page.
    String narrowed(*this);
    result->assign8(narrowed.toMultiByte(0) ? narrowed.text8() : "");
}

void ConstString::copyToString(IString* string) const {
    if (!string) return;
    if (wide)
        string->assignWide(text16());
    else
        string->assign8(text8());
}

} // namespace Korvane
