// The kit's message: a text identifier and an attribute list.
#pragma once

#include "base/plugininterface/entry/qevattributelist.h"
#include "base/plugininterface/interfaces/imessage.h"

namespace Korvane::Qev {

// The identifier is kept in the message's own list as the 8-bit text attribute "QevMessageID", so a user
// attribute of that name replaces it. Registered with the class factory under the IMessage identifier:
// an object made there has no identifier. Used by one thread at a time; a clone copies every attribute.
class QevMessage : public CmObject, public IMessage {
public:
    KR_DECLARE_CMOBJECT(QevMessage, CmObject)

    static constexpr const char8* kMessageIdAttribute = "QevMessageID";

    // A null or empty identifier leaves the message without one.
    explicit QevMessage(const char8* id = nullptr);
    QevMessage(const QevMessage& other);
    QevMessage& operator=(const QevMessage&) = delete;
    ~QevMessage() override = default;

    // IMessage first, then as FObject answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    const char8* getMessageId() override;
    void setMessageId(const char8* id) override;
    IAttributeList* getAttributes() override;

private:
    QevAttributeList attributes;
};

} // namespace Korvane::Qev
