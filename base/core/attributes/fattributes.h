// FAttributes: the named-value container through which objects store and exchange their state. One
// FAttributes is one level of a tree: each entry holds an integer, a double, a text, a typed list, a
// nested FAttributes or an object.
#pragma once

#include "base/core/attributes/fattributelist.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/iattributes.h"

namespace Korvane {

class ConstString;
class String;

// Entries stay in insertion order (a new entry is appended; a new value keeps the entry's place) and
// are found by a linear, case-sensitive search for the first entry of that name. The entry list is
// reference counted: storeAttributes and restoreAttributes make two FAttributes share one, so a change
// made through either is seen through both.
//
// The object model stores itself through attribute lists, so core classes call these accessors; when they
// need a new list they ask the class factory for "FAttributes".
//
// Getters never create entries and leave their outputs untouched when they answer false; setters create
// the entry when it is missing. Names are zero-terminated 8-bit texts.
class FAttributes : public CmObject, public IAttributes2 {
public:
    KR_DECLARE_CMOBJECT(FAttributes, CmObject)

    using EntryList = FAttributeList<FStringIDAttribute, const char8*, CmArray>;

    FAttributes();
    // A list of its own with a copy of every entry not marked kNoCopy (owned objects cloned, shared ones
    // shared, owned texts copied, borrowed texts and plain pointers kept); no list when other has none.
    FAttributes(const FAttributes& other);
    FAttributes& operator=(const FAttributes&) = delete;
    ~FAttributes() override;

    // IAttributes and IAttributes2 give the interface part; anything else is answered as FObject does.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // The binary form: one attribute body on the archive's stream, written or read (appending to the
    // entries held) with the stream attribute archive.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    // The target shares this list (made empty first when there is none); true.
    bool storeAttributes(FAttributes& target) override;
    // This FAttributes shares the source's list; true.
    bool restoreAttributes(FAttributes& source) override;

    // --- IAttributes (0 done, 1 not done) ---
    tresult setValue(const char8* name, const AttrVariant& value) override;
    tresult queueValue(const char8* name, const AttrVariant& value) override;
    tresult setBinary(const char8* name, const void* data, uint32 size, bool copy) override;
    tresult getValue(const char8* name, AttrVariant& value) override;
    tresult unqueueValue(const char8* name, AttrVariant& value) override;
    // Element count of the typed list under the name; 0 when there is none.
    int32 getQueueCount(const char8* name) override;
    // Read position of the typed list under the name back to 0: 0, or 1 when there is no list.
    tresult resetQueue(const char8* name) override;
    // Read positions of every typed list back to 0, nested FAttributes included; 0.
    tresult resetAllQueues() override;
    tresult getBinary(const char8* name, void* data, uint32 size) override;
    // --- IAttributes2 ---
    int32 countAttributes() override;
    const char8* getAttributeName(int32 index) override;

    // --- Accessors (built with the core library) ---

    // The entries themselves.
    EntryList& getAttributeList() { return list; }

    // Single values, writing. Texts are copied unless copy is false (the caller's text must then
    // outlive the entry); a null text removes the entry and answers false.
    bool setInt(const char8* name, int64 value);
    bool setInt64(const char8* name, int64 value) { return setInt(name, value); }
    bool setFloat(const char8* name, double value);
    bool setString8(const char8* name, const char8* text, bool copy = true);
    bool setString16(const char8* name, const char16* text, bool copy = true);
    bool putString16(const char8* name, const char16* text, bool copy = true) { return setString16(name, text, copy); }
    // The string's text in its own width.
    bool setString(const char8* name, const ConstString& string, bool copy = true);

    // Single values, reading. Integers: an integer entry as it is, a float truncated toward zero, a text
    // scanned for its first number; the narrower forms store the low bits. Doubles: a float as it is, an
    // integer converted, a text scanned. Other kinds answer false.
    bool getInt64(const char8* name, int64& value);
    bool getInt32(const char8* name, int32& value);
    bool getLong32(const char8* name, int32& value) { return getInt32(name, value); }
    bool getInt16(const char8* name, int16& value);
    bool getUInt16(const char8* name, uint16& value);
    bool getInt8(const char8* name, int8& value);
    int64 getIntValue(const char8* name);
    // True in value when the integer is greater than 0.
    bool getBool(const char8* name, bool& value);
    bool getDouble(const char8* name, double& value);
    bool getFloat32(const char8* name, float& value);
    double getDoubleValue(const char8* name);
    // Text entries only, in their stored width.
    bool getString(const char8* name, String& string);
    // The entry's text in that width, converted in place when stored in the other; owned by the entry
    // and valid until its value changes. Null when missing or not a text.
    const char8* getString8(const char8* name);
    const char16* getString16(const char8* name);
    const char16* getText16(const char8* name) { return getString16(name); }

    // Objects. takeOver: the entry takes over the caller's reference; else it keeps a plain pointer.
    // A null object removes the entry (setObject) or changes nothing (setObjectIfValid).
    bool setObject(const char8* name, CmObject* object, bool takeOver);
    bool setObjectIfValid(const char8* name, CmObject* object, bool takeOver);
    // The nested FAttributes under the name, without a new reference; null otherwise.
    FAttributes* getAttributes(const char8* name);
    // The object itself when it is an FAttributes, else null; no new reference.
    static FAttributes* castFrom(CmObject* object);
    // The object under the name (an interface entry's CmObject; an object wrapper replaced by its object,
    // made on first use), of the class when one is given; with a new reference for the caller, or null.
    CmObject* getObjectOfType(const char8* name, const char8* className = nullptr);

    // The object stores its state into a new FAttributes, which is stored under the name (taken over);
    // false (nothing stored) when the object refuses.
    bool storeObject(const char8* name, CmObject* object);
    // The object reads its state from the FAttributes under the name and answers its result; false when
    // there is none.
    bool restoreObject(const char8* name, CmObject* object);
    // The attributes an object wrapper under the name carries for the object not yet made; else null.
    FAttributes* getInstanceAttributes(const char8* name);
    // Walks the object list under the name from its first element for a wrapper of that persistent class
    // (any wrapper for null) and answers the attributes it carries; the read position is left just after
    // it. None: the position goes back to 0 and null is answered.
    FAttributes* findInstanceAttributes(const char8* name, const char8* className = nullptr);

    // Search by a path of names separated by "|", through nested FAttributes, sub-lists and the
    // attributes object wrappers carry: a name equal to the first component switches the search to the
    // rest of the path for that entry and every later one. The first FAttributes found, or null; no
    // reference added.
    FAttributes* findAttributesByPath(const char8* path);
    // The same for a value (an entry holding no object): true when found; an integer, a double or a text
    // (not copied, in its stored width) is delivered into value.
    bool findValueByPath(const char8* path, AttrVariant& value);

    // Makes the tree independent of live objects and of borrowed memory: objects become object wrappers
    // carrying their stored state (an object met twice becomes one instance and references to it),
    // borrowed bytes and texts become copies. False when an object cannot store its state; entries
    // replaced before stay replaced.
    bool flattenObjects();

    // Binary data (built with this library: it also recognises memory streams). copy: a CmBuffer holding
    // a copy of the bytes; else an FAttrBuffer that borrows them (they must outlive the entry). Either is
    // taken over by the entry, which is made or given the new value. True.
    bool setBinaryData(const char8* name, const void* data, uint32 size, bool copy);
    // The bytes of a CmBuffer (its whole memory), FAttrBuffer or FMemoryStream entry (exact class names);
    // null and 0 for anything else.
    const void* getBinaryPointer(const char8* name);
    // The bytes a binary value object holds: a CmBuffer (its whole memory), an FAttrBuffer or an
    // FMemoryStream, recognised by exact class name; size is never negative. False for anything else.
    static bool getBinaryBytes(CmObject* object, const void*& data, int64& size);
    uint32 getBinarySize(const char8* name) override;
    // Copies the first size bytes; false (nothing copied) when there is no buffer or it holds fewer.
    bool getBinaryData(const char8* name, void* data, uint32 size);

    bool remove(const char8* name);
    bool removeAll();
    bool contains(const char8* name);

    // Typed lists (queues). A queue operation appends to the list of its class under the name, making
    // the list when there is none (replacing any other value of that name). An unqueue operation takes
    // the element at the list's read position and moves the position on; at the end of the list it
    // answers false (or null) and sets the position back to 0.
    bool queueInt(const char8* name, int64 value);
    bool queueFloat(const char8* name, double value);
    // copy: a new list owns (copies) its texts; an existing list must agree with copy.
    bool queueString16(const char8* name, const char16* text, bool copy = true);
    // Converted to wide text into a list that owns its texts.
    bool queueString8(const char8* name, const char8* text);
    // owning: a new list takes over the objects (mode 1), else keeps plain pointers (mode 0); an existing
    // list must have the same mode.
    bool queueObject(const char8* name, CmObject* object, bool owning);
    // Appends a nested FAttributes, taken over.
    bool queueAttributes(const char8* name, FAttributes* attributes);
    // The object stores its state into a new FAttributes (flattened when asked), appended to the sub-list;
    // false (nothing appended) when the object refuses.
    bool queueStoredObject(const char8* name, CmObject* object, bool flatten = false);
    bool unqueueInt64(const char8* name, int64& value);
    bool unqueueInt32(const char8* name, int32& value);
    bool unqueueInt16(const char8* name, int16& value);
    bool unqueueDouble(const char8* name, double& value);
    bool unqueueString(const char8* name, String& string);
    // The next object (an object wrapper replaced by its object, made on first use), of the class when
    // one is given (else null, the position having moved all the same); with a new reference for the
    // caller.
    CmObject* unqueueObject(const char8* name, const char8* className = nullptr);
    // The next nested FAttributes with a new reference.
    FAttributes* unqueueAttributes(const char8* name);
    // The object reads its state from the next nested FAttributes and answers its result; false at the
    // end of the sub-list.
    bool unqueueRestore(const char8* name, CmObject* object);

private:
    // The typed list of that class under the name, or null.
    FAttrList* findList(const char8* name, const char8* className);
    // The same, made (and stored, taken over) when missing; null when it cannot be made.
    template <class List, class... Args> List* obtainList(const char8* name, Args... args);

    EntryList list;
};

// A temporary attribute list of document code: an FAttributes in every respect.
class XFAttributes : public FAttributes {
public:
    XFAttributes() = default;
    ~XFAttributes() override;
};

} // namespace Korvane
