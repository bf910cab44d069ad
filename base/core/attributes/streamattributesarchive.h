// StreamAttributesArchive: the binary form of an attribute tree on a stream. It carries the plug-in
// state, binary presets, documents stored inside other documents and every FAttributes kept inside an
// object archive.
#pragma once

#include "base/core/attributes/attributesarchive.h"

namespace Korvane {

class FAttributes;
class FObjectArchive;
class FStreamer;
class FXmlInstance;
class FXmlReference;

// One call of write or read moves exactly one body and leaves the stream right behind it, so several
// trees may follow one another on one stream (callers make one archive per tree). A body has no magic,
// version or length of its own: whoever stores bodies keeps those in a header around them.
//
// Stream form (numbers in the stream's byte order, little-endian unless its byte-order member is set):
//   body:   int32 count, then count entries
//   entry:  text name, uint16 kind, value:
//             1 int64 | 4 double | 8 text | 2 uint16 sub-tag and its fields | 0, 0x100, 0x200 nothing
//   text:   int32 n, then n bytes: 0 for an empty text; an 8-bit text and a zero (n = length + 1);
//           a wide text as UTF-8, a zero and EF BB BF (n = UTF-8 bytes + 4)
//   sub-tags of an object value:
//             6 body (a nested FAttributes)       5 int32 m, m bodies (FSubList)
//             2 int32 m, m int64 (FIntList)       3 int32 m, m double (FFloatList)
//             4 int32 m, m wide texts (FStringList)
//             201 int32 m, m times uint16 20 and an object record or uint16 21 and uint64 identity
//             7 int32 size, size bytes (CmBuffer, FAttrBuffer, FMemoryStream)
//             20 object record (first occurrence)  21 uint64 identity (a later one; 0 for no object)
//           read only: 41 as 4 with UTF-8 8-bit texts; 101 int32 m, m times class name and body;
//             108 class name and body; 1 int32 m objects and 8 one object in the owner archive's form
//   object record: 8-bit class name (persistent), uint64 identity, body of the object's attributes
//
// Objects are written under their identity (a wrapper's own, else the object's address); an object met a
// second time is written as a reference to it. Reading does not create them: each record becomes an
// FXmlInstance, each reference an FXmlReference, resolved once the whole body was read; the object is
// made through the class registry when it is first asked for. A reference that leads back to the record it
// was read in (an object whose state refers to itself, directly or through others) refers to its target
// without holding it (see WrapperBinder), so that the wrappers go with the tree.
//
// Input is checked. A nested body or object record that is damaged in itself (a text announcing more
// than 50000 bytes, a sub-tag that needs an owner archive) is dropped and reading goes on with the next
// entry. Truncation anywhere, counts and sizes that promise more than the stream holds and nesting deeper
// than kMaxNesting fail the whole read, without reading past the stream's end or allocating more than the
// bytes there justify. What was read before a failure stays in the tree.
class StreamAttributesArchive : public AttributesArchive {
public:
    // Bodies nested deeper than this (nested attributes, lists of them, object records) fail the read or
    // the write instead of exhausting the stack. Counted per thread across archives, so that trees inside
    // objects of an owner archive inside trees are bounded as well.
    static constexpr int32 kMaxNesting = 256;

    // Entry kinds and object sub-tags of the stream form.
    enum Kind : uint16 {
        kKindEmpty = 0,
        kKindInteger = 1,
        kKindObject = 2,
        kKindFloat = 4,
        kKindText = 8,
        kKindInterface = 0x100,
        kKindPointer = 0x200,
    };
    enum SubTag : uint16 {
        kTagOwnerObjectList = 1,
        kTagIntList = 2,
        kTagFloatList = 3,
        kTagStringList = 4,
        kTagSubList = 5,
        kTagAttributes = 6,
        kTagBuffer = 7,
        kTagOwnerObject = 8,
        kTagObject = 20,
        kTagReference = 21,
        kTagUtf8StringList = 41,
        kTagCreatedObjectList = 101,
        kTagCreatedObject = 108,
        kTagObjectList = 201,
    };

    // owner: the object archive through which this tree is read, needed for sub-tags 1 and 8 only.
    StreamAttributesArchive(FStream* stream, int32 mode, FObjectArchive* owner = nullptr);
    ~StreamAttributesArchive() override;

    // Writes one body for the tree; false at the first entry or object that cannot be written or byte the
    // stream does not take (what was written before stays on the stream).
    bool write(FAttributes& attributes);
    // Reads one body, appending its entries to the tree, then resolves the references read; false when
    // the body was damaged (references then stay unresolved).
    bool read(FAttributes& attributes);

    FObjectArchive* getOwner() const { return owner; }

private:
    struct WriteState;
    struct ReadState;

    bool writeBody(WriteState& state, FAttributes& attributes);
    bool writeObjectValue(WriteState& state, CmObject* object);
    bool writeListValue(WriteState& state, CmObject* list);
    // Sub-tag 20 and the record, or 21 and the identity, for an object or wrapper.
    bool writeObjectOrReference(WriteState& state, CmObject* object);
    bool writeObjectRecord(WriteState& state, CmObject* object);

    bool readBody(ReadState& state, FAttributes& attributes);
    bool readObjectValue(ReadState& state, FAttributes& attributes, const char8* name);
    // An object record as a new wrapper (one reference for the caller), or null.
    FXmlInstance* readObjectRecord(ReadState& state);
    // A new reference with that identity, listed for resolving; one reference for the caller.
    FXmlReference* readReference(ReadState& state);
    // The bytes left on the stream, or -1 when the stream cannot tell.
    int64 bytesLeft();
    // False (and the read stopped) when count elements of at least minSize bytes each cannot be there.
    bool fits(ReadState& state, int32 count, int64 minSize);

    // Writing goes straight to the stream; reading through the read state's watched input.
    FStreamer& streamer();
    static FStreamer& input(ReadState& state);

    FObjectArchive* owner;
};

} // namespace Korvane
