#include "base/io/archive/tests/archiveseedobjects.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmuid.h"
#include "base/io/paths/furl.h"

namespace Korvane::ArchiveSeeds {

namespace {

IPtr<CmObject> own(CmObject* object) {
    return IPtr<CmObject>(object, false);
}

} // namespace

Objects texts() {
    return {own(new CmString("caf\xE9")), own(new CmString(u"\u00E9\u20AC wide")), own(new CmString(""))};
}

// An array owning two texts, the first one again (a back-reference), a buffer and an array inside.
Objects arrays() {
    auto* array = new CmArray(0, 10);
    array->setOwnership(true);
    auto* text = new CmString("one");
    array->add(text);
    text->addRef();
    array->add(text);
    const uint8 bytes[] = {1, 2, 3, 0xFF};
    array->add(new CmBuffer(bytes, sizeof(bytes)));
    auto* inner = new CmArray(0, 10);
    inner->setOwnership(true);
    inner->add(new CmString("two"));
    array->add(inner);
    return {own(array), own(new CmUID(1, 2, 3, 4))};
}

// Attribute lists with values, nested lists and object wrappers.
Objects attributes() {
    auto* tree = new FAttributes;
    tree->setInt("int", 7);
    tree->setFloat("float", -0.25);
    tree->setString8("text", "hello");
    tree->setString16("wide", u"\u00FC");
    tree->queueInt("ints", 3);
    auto* nested = new FAttributes;
    nested->setInt("inner", 1);
    tree->setObject("nested", nested, true);
    auto* state = new FAttributes;
    state->setInt("value", 5);
    auto* instance = new FXmlInstance(42, "CmString", state);
    tree->setObject("object", instance, true);
    tree->setObject("again", new FXmlReference(instance), true);
    return {own(tree), own(new FAttributes)};
}

Objects urls() {
    return {own(new FUrl(String("http://example.invalid:8080/a/b?c=d"))), own(new FUrl(String("file:///tmp/x.txt")))};
}

} // namespace Korvane::ArchiveSeeds
