#include "base/io/paths/urlpathconverter.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include <cstring>
#include <new>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(ObjectConverter, CmObject)
KR_IMPLEMENT_CMOBJECT(UrlPathConverter, ObjectConverter)

namespace {

bool targetIs(const char8* target, const char8* a, const char8* b, const char8* c) {
    return target && (std::strcmp(target, a) == 0 || std::strcmp(target, b) == 0 || std::strcmp(target, c) == 0);
}

bool isNativePath(CmObject* object) {
    return object && object->isTypeOf("FNPath");
}

bool isFileUrl(CmObject* object) {
    return object && object->isTypeOf("FUrl") && static_cast<FUrl*>(object)->isFileUrl();
}

} // namespace

int32 UrlPathConverter::canConvert(CmObject* object, const char8* targetClass) {
    if (targetIs(targetClass, "FUrl", "FPath", "CmObject") && isNativePath(object)) return 0;
    if (targetIs(targetClass, "FNPath", "FPath", "CmObject") && isFileUrl(object)) return 0;
    return 1;
}

CmObject* UrlPathConverter::convert(CmObject* object, const char8* /*targetClass*/) {
    if (isNativePath(object)) {
        // Native paths already use '/', so the full text is the file as it stands (not escaped, and not
        // trimmed: white space at its ends belongs to the names).
        String text;
        static_cast<FNPath*>(object)->getFullPath(text);
        auto* url = new (std::nothrow) FUrl(String("file"), String(), 0, String(), String(), String());
        if (url) url->setFile(text, false);
        return url;
    }
    if (isFileUrl(object))
        return new (std::nothrow) FNPath(FUrl::unescape(static_cast<FUrl*>(object)->getFile()), FPath::kFile);
    return nullptr;
}

} // namespace Korvane
