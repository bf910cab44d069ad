#include "base/plugininterface/controller/editcontroller.h"

namespace Korvane::Qev {

EditController::EditController() = default;

EditController::~EditController() = default;

tresult EditController::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IEditController)
    KR_QUERY_INTERFACE(iid, obj, IEditController2)
    return ComponentBase::queryInterface(iid, obj);
}

tresult EditController::initialize(FUnknown* context) {
    return ComponentBase::initialize(context);
}

tresult EditController::terminate() {
    parameters.removeAll();
    componentHandler.reset();
    componentHandler2.reset();
    return ComponentBase::terminate();
}

tresult EditController::setComponentState(IBStream* /*state*/) {
    return kNotImplemented;
}

tresult EditController::setState(IBStream* /*state*/) {
    return kNotImplemented;
}

tresult EditController::getState(IBStream* /*state*/) {
    return kNotImplemented;
}

int32 EditController::getParameterCount() {
    return parameters.getParameterCount();
}

tresult EditController::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    Parameter* parameter = parameters.getParameterByIndex(paramIndex);
    if (!parameter) return kResultFalse;
    info = parameter->getInfo();
    return kResultOk;
}

tresult EditController::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    Parameter* parameter = getParameterObject(id);
    if (!parameter || !string) return kResultFalse;
    parameter->toString(valueNormalized, string);
    return kResultOk;
}

tresult EditController::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    Parameter* parameter = getParameterObject(id);
    if (parameter && parameter->fromString(string, valueNormalized)) return kResultOk;
    return kResultFalse;
}

ParamValue EditController::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    Parameter* parameter = getParameterObject(id);
    return parameter ? parameter->toPlain(valueNormalized) : valueNormalized;
}

ParamValue EditController::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    Parameter* parameter = getParameterObject(id);
    return parameter ? parameter->toNormalized(plainValue) : plainValue;
}

ParamValue EditController::getParamNormalized(ParamID id) {
    Parameter* parameter = getParameterObject(id);
    return parameter ? parameter->getNormalized() : 0.;
}

tresult EditController::setParamNormalized(ParamID id, ParamValue value) {
    Parameter* parameter = getParameterObject(id);
    if (!parameter) return kResultFalse;
    parameter->setNormalized(value);
    return kResultOk;
}

tresult EditController::setComponentHandler(IComponentHandler* handler) {
    if (handler == componentHandler.get()) return kResultOk;
    componentHandler = handler;
    componentHandler2.reset();
    if (handler) componentHandler2.queryFrom(handler);
    return kResultOk;
}

IPlugView* EditController::createView(const char8* /*name*/) {
    return nullptr;
}

tresult EditController::setKnobMode(int32 mode) {
    hostKnobMode.store(mode, std::memory_order_relaxed);
    return kResultOk;
}

tresult EditController::openHelp(bool /*onlyCheck*/) {
    return kResultFalse;
}

tresult EditController::openAboutBox(bool /*onlyCheck*/) {
    return kResultFalse;
}

tresult EditController::beginEdit(ParamID id) {
    return componentHandler ? componentHandler->beginEdit(id) : kResultFalse;
}

tresult EditController::performEdit(ParamID id, ParamValue valueNormalized) {
    return componentHandler ? componentHandler->performEdit(id, valueNormalized) : kResultFalse;
}

tresult EditController::endEdit(ParamID id) {
    return componentHandler ? componentHandler->endEdit(id) : kResultFalse;
}

tresult EditController::startGroupEdit() {
    return componentHandler2 ? componentHandler2->startGroupEdit() : kNotImplemented;
}

tresult EditController::finishGroupEdit() {
    return componentHandler2 ? componentHandler2->finishGroupEdit() : kNotImplemented;
}

void EditController::editorDestroyed(IPlugView* /*editor*/) {}

void EditController::editorAttached(IPlugView* /*editor*/) {}

void EditController::editorRemoved(IPlugView* /*editor*/) {}

Parameter* EditController::getParameterObject(ParamID id) {
    return parameters.getParameter(id);
}

tresult EditController::getParameterInfoByTag(ParamID id, ParameterInfo& info) {
    Parameter* parameter = getParameterObject(id);
    if (!parameter) return kResultFalse;
    info = parameter->getInfo();
    return kResultOk;
}

tresult EditController::setDirty(bool state) {
    return componentHandler2 ? componentHandler2->setDirty(state) : kNotImplemented;
}

tresult EditController::requestOpenEditor(const char8* name) {
    return componentHandler2 ? componentHandler2->requestOpenEditor(name) : kNotImplemented;
}

} // namespace Korvane::Qev
