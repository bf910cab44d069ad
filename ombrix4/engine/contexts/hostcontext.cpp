#include "ombrix4/engine/contexts/hostcontext.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/singleton.h"
#include "base/io/registry/fregistry.h"
#include "base/plugininterface/entry/qevmessage.h"

namespace Ombrix {

using Korvane::tresult;

HostContext* HostContext::instance() {
    static Korvane::FObject* holder = nullptr;
    if (!holder && !Korvane::isShutdownStarted()) {
        holder = static_cast<Korvane::CmObject*>(new HostContext);
        Korvane::registerSingleton(&holder);
    }
    return holder ? static_cast<HostContext*>(static_cast<Korvane::CmObject*>(holder)) : nullptr;
}

HostContext::~HostContext() = default;

tresult HostContext::queryInterface(const Korvane::TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, Korvane::IHostClasses)
    KR_QUERY_INTERFACE(iid, obj, Korvane::Qev::IHostApplication)
    return Korvane::CmObject::queryInterface(iid, obj);
}

Korvane::int32 HostContext::createInstance(const Korvane::TUID classId, Korvane::FUnknown** out) {
    if (!out) return 1;
    *out = nullptr;
    Korvane::ClassFactory* factory = Korvane::ClassFactory::instance();
    if (!factory || !classId) return 1;
    Korvane::FUnknown* created = factory->createInstance(classId);
    if (!created) return 1;
    void* answer = nullptr;
    if (created->queryInterface(classId, &answer) == Korvane::kResultOk && answer) {
        created->release();
        created = static_cast<Korvane::FUnknown*>(answer);
    }
    *out = created;
    return 0;
}

tresult HostContext::getName(Korvane::Qev::String128 name) {
    if (!name) return Korvane::kInvalidArgument;
    Korvane::String applicationName = Korvane::FRegistryBackup::getApplicationName();
    applicationName.toWideString();
    const Korvane::char16* text = applicationName.text16();
    int i = 0;
    for (; text && text[i] && i < 127; ++i)
        name[i] = text[i];
    name[i] = 0;
    return Korvane::kResultOk;
}

tresult HostContext::createInstance(const Korvane::TUID cid, const Korvane::TUID iid, void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    *obj = nullptr;
    if (!cid || !Korvane::iidEqual(cid, Korvane::Qev::IMessage::iid.toTUID())) return 1;
    auto* message = new Korvane::Qev::QevMessage;
    const tresult result = message->queryInterface(iid, obj);
    message->release();
    return result;
}

} // namespace Ombrix
