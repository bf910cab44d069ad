// XmlAttributesReader: reads an XML attribute document (plain or with named roots) back into attribute
// lists, one recursive parse per element that has content.
#pragma once

#include "base/core/attributes/attributesarchive.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/io/xml/parser/fxmlparser.h"

#include <string>

namespace Korvane {

class FAttributes;
class FXmlInstance;
class FXmlReference;
class XmlAttributesArchive;

class XmlAttributesReader : public FXmlParser {
public:
    // What the element being read fills.
    enum ContextKind : int32 {
        kObjectContent = 0,
        kMemberContent = 1,
        kBinaryContent = 2,
        kIntItems = 3,
        kFloatItems = 4,
        kStringItems = 5,
        kObjectItems = 6,
        kSubListItems = 7,
        kSubListItem = 8,
        kDocument = 9,
        kStringContent = 10,
    };

    struct Context {
        int32 kind;
        void* object;
    };

    // Deeper nesting is refused as malformed (it can only come from a damaged or hostile document).
    static constexpr int32 kMaxDepth = 200;

    // A root-objects document: fills the archive's root lists.
    XmlAttributesReader(FStream* stream, AttributesArchive::RootList* referenceRoots,
                        AttributesArchive::RootList* contentRoots, const char8* rootFilter,
                        XmlAttributesArchive* archive);
    // A plain document: fills target.
    XmlAttributesReader(FStream* stream, FAttributes* target, XmlAttributesArchive* archive);
    ~XmlAttributesReader() override;

    void setMacEntities(bool on);

    // Parses the whole document, expecting the document element documentName; binds the references
    // afterwards. True when no error occurred and the document element was seen.
    bool readDocument(const char8* documentName);

    bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override;
    void characters(const char8* text, int32 length, void* userData) override;

private:
    bool startElementIn(const char8* name, CmContainer& attributes, bool isEmpty, Context& context);
    FAttributes* receiver(Context& context) const;
    bool parseNested(int32 kind, void* object);
    bool readString(CmContainer& attributes, bool isEmpty, FAttributes* into);
    // The text content of the current element (a long string or string-list item), references decoded.
    bool readContentText(std::string& text);
    bool readItem(CmContainer& attributes, bool isEmpty, Context& context);
    bool readObject(CmContainer& attributes, bool isEmpty, Context& context);
    bool readRoot(CmContainer& attributes, bool isEmpty);
    void addPending(FXmlReference* reference);
    // Binds the references to the instances read; those that lead back to the object they are part of
    // refer to it without holding it (see WrapperBinder).
    void bindReferences();

    AttributesArchive::RootList* referenceRoots = nullptr;
    AttributesArchive::RootList* contentRoots = nullptr;
    FAttributes* target = nullptr;
    XmlAttributesArchive* archive = nullptr;
    const char8* rootFilter = nullptr;
    uint64 wantedIdentity = 0;
    // Every instance read, with the object element it was read in, and the references waiting to be
    // bound (the binder holds a reference of its own to each).
    WrapperBinder wrappers;
    bool found = false;
    int32 depth = 0;
    // Hexadecimal digit waiting for its partner in binary content, -1 when none.
    int32 pendingDigit = -1;
};

} // namespace Korvane
