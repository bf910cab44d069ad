#include "base/io/archive/archivesupport.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/metaclass.h"
#include "base/core/streams/fstream.h"

#include <cstring>

namespace Korvane::ArchiveSupport {

const MetaClass* findClass(const char8* name) {
    ClassFactory* factory = ClassFactory::instance(true);
    return factory && name ? factory->findClass(name) : nullptr;
}

CmObject* createObject(const MetaClass* metaClass) {
    FObject* made = metaClass ? metaClass->createInstance() : nullptr;
    if (!made) return nullptr;
    if (!made->isTypeOf(CmObject::staticClassName(), true)) {
        made->release();
        return nullptr;
    }
    return static_cast<CmObject*>(made);
}

TextRead readText(FStream& stream, std::string& text, int64 bytesLeft) {
    int32 length = 0;
    if (!stream.readInt32(length)) return TextRead::kFailed;
    if (length <= 0) return TextRead::kNone;
    if (length > kMaxClassNameSize || length > bytesLeft) return TextRead::kFailed;
    text.assign(static_cast<size_t>(length), '\0');
    if (stream.readRaw(text.data(), length) != length) return TextRead::kFailed;
    text.resize(std::strlen(text.c_str())); // up to the terminating zero
    return TextRead::kText;
}

bool writeText(FStream& stream, const char8* text) {
    if (!text) return false;
    const size_t length = std::strlen(text) + 1;
    if (length > static_cast<size_t>(kMaxClassNameSize)) return false;
    const int32 count = static_cast<int32>(length);
    return stream.writeInt32(count) && stream.writeRaw(text, count) == count;
}

} // namespace Korvane::ArchiveSupport
