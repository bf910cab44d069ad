// Converts between the audio metadata document (root "BWFXML") and an audio file's attribute set.
#pragma once

#include "base/audiofiles/metadata/ixmlhandler.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class AIXmlAttributes;
class FMemoryStream;
class FStream;
class IBStream;
struct AttrVariant;

namespace KrMedia {
class IAttributes;
class PAttributes;
} // namespace KrMedia

struct IXmlAttributeTranslation;

// Reads the value of a row from the document into the target; true on success.
using IXmlAttributeReader = bool (*)(KrMedia::IAttributes* target, const AttrVariant& xmlValue, int32& flags,
                                     const IXmlAttributeTranslation& row);
// Makes the document value of a row from an attribute value; false refuses (the element is removed).
using IXmlAttributeWriter = bool (*)(KrMedia::IAttributes* source, const AttrVariant& value, AttrVariant& xmlValue,
                                     AIXmlAttributes& root);

// One row of the translation between document paths and attribute keys.
struct IXmlAttributeTranslation {
    enum Kind : int32 {
        kInteger = 1,
        kInt64Low = 2,
        kInt64High = 3,
        kFrameRate = 4,
        kDecimal2 = 5,
        kText = 6,
        kStructured = 7,
        kDateTimePart = 8,
    };

    const char8* path; // element names separated by "/", below the root
    bool marked;       // values read through the row get attribute flag 2
    const char8* key;  // attribute key or null
    int32 kind;
    IXmlAttributeReader reader;
    IXmlAttributeWriter writer;
};

// The converter. The target attribute set is referenced, not owned.
class AIXmlHandler : public CmObject, public KrMedia::IXmlHandler {
public:
    KR_DECLARE_CMOBJECT(AIXmlHandler, CmObject)

    // Attribute flags used by the converter.
    enum Flags : int32 {
        kMarkedFlag = 2,
        kHeldBackFlag = 8,
        kRemovedFlag = 32,
    };

    explicit AIXmlHandler(KrMedia::IAttributes* target = nullptr);
    AIXmlHandler(const AIXmlHandler& other);
    AIXmlHandler& operator=(const AIXmlHandler&) = delete;
    ~AIXmlHandler() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // KrMedia::IXmlHandler
    tresult readFromBuffer(const void* bytes, int64 length, KrMedia::IAttributes* target) override;
    tresult writeToBuffer(void** bytes, int64* length, KrMedia::IAttributes* source) override;

    // Parses the document and applies it to the target; true when a target is set and a "BWFXML"
    // root with children was read.
    bool readStream(IBStream* stream);
    // The new document of the target merged into the previous one (may be null), as a new memory stream
    // owned by the caller (positioned at 0); null without target.
    FMemoryStream* writeStream(IBStream* previous);

    // The target (a reference is taken; null clears it).
    void setTarget(KrMedia::IAttributes* target);
    KrMedia::IAttributes* getTarget() const { return target; }

    // Frees a buffer answered by writeToBuffer.
    static void freeBuffer(void* bytes);

    // The constant tables.
    static const IXmlAttributeTranslation* translationTable(int32& count);
    // The channel type code of an iXML track function name; false when the table lacks it.
    static bool channelTypeOfFunction(const char8* name, int32& type);
    // The first function name of a channel type code, or null.
    static const char8* functionOfChannelType(int64 type);
    static bool isFormatKey(const char8* key);

    // Applies the document to the attribute set (the table, then the origin time and date fix-ups).
    static void applyDocument(const AIXmlAttributes& root, KrMedia::IAttributes& target);
    // Writes the attributes of the set (then of the extra set, when given) into the document.
    static void writeAttributes(AIXmlAttributes& root, KrMedia::IAttributes& source, KrMedia::IAttributes* extra);

private:
    KrMedia::IAttributes* target = nullptr;
};

} // namespace Korvane
