#include "base/plugininterface/entry/qevhostcontext.h"

#include "base/core/startup/onetimeprocedure.h"
#include "base/platform/services/defaultservicecontext.h"
#include "base/platform/text/widetextbuffer.h"
#include "base/plugininterface/entry/qevmessage.h"

#include <atomic>
#include <new>

namespace Korvane::Qev {

namespace {
std::atomic<QevHostContext::ApplicationNameFunction> applicationNameFunction{nullptr};

// Built with the module's static initialisation, before any entry point can be called.
QevHostContext& theInstance = QevHostContext::instance();

OneTimeProcedure hostContextStartup(true, &QevHostContext::placeInServiceContext, "QevHostContext", 0);
} // namespace

QevHostContext& QevHostContext::instance() {
    static QevHostContext context;
    return context;
}

QevHostContext::~QevHostContext() {
    removeFromDefaultServiceContext(static_cast<IHostApplication*>(this));
}

void QevHostContext::setApplicationNameFunction(ApplicationNameFunction function) {
    applicationNameFunction.store(function);
}

bool QevHostContext::placeInServiceContext() {
    addToDefaultServiceContext(static_cast<IHostApplication*>(&instance()));
    return true;
}

tresult QevHostContext::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, IHostApplication::iid.toTUID())) {
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    if (iidEqual(iid, IHostVersionPrivate::iid.toTUID())) {
        *obj = static_cast<IHostVersionPrivate*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult QevHostContext::getName(String128 name) {
    if (!name) return kInvalidArgument;
    name[0] = 0;
    ApplicationNameFunction function = applicationNameFunction.load();
    if (!function) return kResultOk;
    const String text = function();
    WideTextBuffer(name, 128).assign(text.isEmpty() ? nullptr : text.text16());
    return kResultOk;
}

tresult QevHostContext::createInstance(const TUID cid, const TUID iid, void** obj) {
    if (!iidEqual(cid, IMessage::iid.toTUID())) return kResultFalse;
    if (!obj) return kInvalidArgument;
    auto* message = new (std::nothrow) QevMessage;
    if (!message) {
        *obj = nullptr;
        return kOutOfMemory;
    }
    tresult result = message->queryInterface(iid, obj);
    message->release();
    return result;
}

} // namespace Korvane::Qev
