#include "ombrix4/engine/contexts/enginecontext.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/fobject.h"

namespace Ombrix {

using Korvane::tresult;

EngineContext::EngineContext(Engine* engine) : engine(engine) {}

EngineContext::~EngineContext() = default;

tresult EngineContext::queryInterface(const Korvane::TUID queried, void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    *obj = nullptr;
    if (Korvane::iidEqual(queried, Korvane::FUnknown::iid.toTUID()) || Korvane::iidEqual(queried, iid.toTUID()) ||
        Korvane::iidEqual(queried, Korvane::IHostClasses::iid.toTUID())) {
        addRef();
        *obj = static_cast<Korvane::IHostClasses*>(this);
        return Korvane::kResultOk;
    }
    if (Korvane::iidEqual(queried, Korvane::Qev::IHostApplication::iid.toTUID())) {
        addRef();
        *obj = static_cast<Korvane::Qev::IHostApplication*>(&hostApplication);
        return Korvane::kResultOk;
    }
    return Korvane::kNoInterface;
}

Korvane::uint32 EngineContext::addRef() {
    return static_cast<Korvane::uint32>(refCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

Korvane::uint32 EngineContext::release() {
    const Korvane::int32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return static_cast<Korvane::uint32>(left);
}

Korvane::int32 EngineContext::createInstance(const Korvane::TUID classId, Korvane::FUnknown** out) {
    if (!out) return 1;
    *out = nullptr;
    Korvane::ClassFactory* factory = Korvane::ClassFactory::instance();
    if (!factory || !classId) return 1;
    *out = factory->createInstance(classId);
    return *out ? 0 : 1;
}

tresult EngineContext::ImpQevHostApplication::queryInterface(const Korvane::TUID iid, void** obj) {
    return owner->queryInterface(iid, obj);
}

Korvane::uint32 EngineContext::ImpQevHostApplication::addRef() {
    return owner->addRef();
}

Korvane::uint32 EngineContext::ImpQevHostApplication::release() {
    return owner->release();
}

tresult EngineContext::ImpQevHostApplication::getName(Korvane::Qev::String128 name) {
    if (!name) return Korvane::kInvalidArgument;
    int i = 0;
    for (; kProductName[i] && i < 127; ++i)
        name[i] = static_cast<Korvane::char16>(kProductName[i]);
    name[i] = 0;
    return Korvane::kResultOk;
}

tresult EngineContext::ImpQevHostApplication::createInstance(const Korvane::TUID cid, const Korvane::TUID iid,
                                                             void** obj) {
    if (!obj) return Korvane::kInvalidArgument;
    *obj = nullptr;
    Korvane::FUnknown* created = nullptr;
    const Korvane::int32 result = owner->createInstance(cid, &created);
    if (!created) return result;
    const tresult answer = created->queryInterface(iid, obj);
    created->release();
    return answer;
}

} // namespace Ombrix
