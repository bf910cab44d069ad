#include "base/plugininterface/entry/qevmessage.h"

namespace Korvane::Qev {

KR_IMPLEMENT_CMOBJECT_EX(QevMessage, CmObject, "QevMessage", IMessage::iid.toTUID(), 0)

QevMessage::QevMessage(const char8* id) {
    if (id && *id) setMessageId(id);
}

QevMessage::QevMessage(const QevMessage& other) : CmObject(other), IMessage(), attributes(other.attributes) {}

tresult QevMessage::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IMessage)
    return CmObject::queryInterface(iid, obj);
}

const char8* QevMessage::getMessageId() {
    return attributes.getStore().getString8(kMessageIdAttribute);
}

void QevMessage::setMessageId(const char8* id) {
    attributes.getStore().setString8(kMessageIdAttribute, id, true);
}

IAttributeList* QevMessage::getAttributes() {
    return &attributes;
}

} // namespace Korvane::Qev
