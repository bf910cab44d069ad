#include "ombrix4/engine/text/texttemplates.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

#include <cstdio>
#include <cstring>

namespace Ombrix {

using Korvane::ConstString;
using Korvane::String;

String& formatText(String& result, const ConstString& text, const ConstString& a0, const ConstString& a1,
                   const ConstString& a2, const ConstString& a3, const ConstString& a4) {
    result.assign(text);
    result.toWideString();
    const ConstString* arguments[5] = {&a0, &a1, &a2, &a3, &a4};
    for (int i = 0; i < 5; ++i) {
        char placeholder8[8];
        std::snprintf(placeholder8, sizeof(placeholder8), "%%%d", i);
        const char16_t placeholder[3] = {u'%', static_cast<char16_t>(placeholder8[1]), 0};
        String argument(*arguments[i]);
        argument.toWideString();
        const char16_t* by = argument.text16();
        result.replaceTextWide(placeholder, by ? by : u"", true);
    }
    return result;
}

String& formatTranslatedText(String& result, Korvane::TranslatableText& textTemplate, const ConstString& a0,
                             const ConstString& a1, const ConstString& a2, const ConstString& a3,
                             const ConstString& a4) {
    String translated(Korvane::getTranslatedText(textTemplate));
    return formatText(result, translated, a0, a1, a2, a3, a4);
}

namespace {

bool writeBinary(Korvane::FAttributes& attributes, Korvane::FMemoryStream& stream) {
    Korvane::StreamAttributesArchive archive(&stream, 1);
    return archive.write(attributes);
}

} // namespace

bool attributesEqual(Korvane::FAttributes* a, Korvane::FAttributes* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    Korvane::IPtr<Korvane::FMemoryStream> first(new Korvane::FMemoryStream, false);
    Korvane::IPtr<Korvane::FMemoryStream> second(new Korvane::FMemoryStream, false);
    // A list that cannot be written whole has no content to compare.
    if (!writeBinary(*a, *first) || !writeBinary(*b, *second)) return false;
    const Korvane::int64 size = first->getSize();
    if (size != second->getSize()) return false;
    return size == 0 || std::memcmp(first->getData(), second->getData(), static_cast<size_t>(size)) == 0;
}

const ParameterTypeStringList& noteValueListType() {
    static const ParameterTypeStringList type(0, u"1/64", u"1/32", u"1/16T", u"1/32D", u"1/16", u"1/8T", u"1/16D",
                                              u"1/8", u"1/4T", u"1/8D", u"1/4", u"1/2T", u"1/4D", u"1/2", u"1/1T",
                                              u"1/2D", u"1/1", static_cast<const char16_t*>(nullptr));
    return type;
}

} // namespace Ombrix
