// FMessage: a named object with an attribute list, posted and sent between objects through the
// messenger.
#pragma once

#include "base/core/attributes/fattributelist.h"
#include "base/core/messages/inamedmessage.h"
#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"
#include "base/core/values/interfacepart.h"

namespace Korvane {

// The name is an 8-bit text, empty by default; the attribute list is made on first use.
//
// The message answers INamedMessage (under both of its identifiers) with an interface part of its own,
// whose operations are the interface's and whose reference counting is the message's; queries through
// the part are answered as queries on the message.
class FMessage : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FMessage, CmObject)

    FMessage() noexcept;
    // The name is copied.
    explicit FMessage(const char8* name);
    // A new message with a copy of the name and of the attributes, except those marked not to be copied.
    FMessage(const FMessage& other);
    FMessage& operator=(const FMessage&) = delete;
    ~FMessage() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;

    // The name (a record of the streamed String form), then a 32-bit count of the attributes that are
    // neither left out of exports nor members, then each of those; false as soon as one fails.
    bool write(FObjectArchive& archive) override;
    // The name, then the attribute list; true when both succeed and the stream did not fail.
    bool read(FObjectArchive& archive) override;

    // The name equals the text, case-sensitive (null counts as the empty text).
    bool hasName(const char8* text) const;
    const FString& getName() const { return name; }

    // Stores a 64-bit integer / double under the name; true (false only when no entry can be made).
    bool setInt(const char8* attribute, int64 value);
    bool setFloat(const char8* attribute, double value);
    // The attribute converted to an integer / double (texts are scanned); 0 when missing.
    int64 getInt(const char8* attribute);
    double getFloat(const char8* attribute);
    // Stores a copy of the 16-bit text.
    bool setString(const char8* attribute, const char16* text);
    // Stores a copy of the 8-bit text.
    bool setString8(const char8* attribute, const char8* text);
    // The attribute as 16-bit text (an 8-bit text is converted in place); null when missing.
    const char16* getString(const char8* attribute);
    // Stores an object: with takeOver the message takes over the caller's reference and releases it with
    // the entry, without it the pointer is stored plainly. A null object removes the attribute.
    bool setObject(const char8* attribute, CmObject* object, bool takeOver);
    // The stored object, or the CmObject behind a stored interface pointer; null otherwise. No reference
    // is added.
    CmObject* getObject(const char8* attribute) const;
    // A plain pointer, never released and never written (the entry is left out of exports).
    bool setMember(const char8* attribute, void* pointer);
    void* getMember(const char8* attribute) const;
    bool hasAttribute(const char8* attribute) const;
    // False when the attribute is missing.
    bool removeAttribute(const char8* attribute);

    FAttributeList<>& getAttributes() { return attributes; }

private:
    // The INamedMessage part.
    class NamedMessage : public InterfacePart<INamedMessage, FMessage> {
    public:
        using InterfacePart::InterfacePart;

        bool isMessage(const char8* text) override;
        const char8* getMessageName() override;
        tresult setMessageName(const char8* text) override;
        tresult setInt(const char8* attribute, int64 value) override;
        tresult getInt(const char8* attribute, int64& value) override;
        tresult setFloat(const char8* attribute, double value) override;
        tresult getFloat(const char8* attribute, double& value) override;
        tresult setString8(const char8* attribute, const char8* text) override;
        const char8* getString8(const char8* attribute) override;
        tresult setObject(const char8* attribute, FUnknown* object) override;
        FUnknown* getObject(const char8* attribute) override;
        tresult setString16(const char8* attribute, const char16* text) override;
        const char16* getString16(const char8* attribute) override;
        tresult setString(const char8* attribute, const char16* text) override;
        const char16* getString(const char8* attribute) override;
    };

    FString name;
    FAttributeList<> attributes;
    NamedMessage namedMessage{*this};
};

} // namespace Korvane
