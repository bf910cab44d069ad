// Base of the plug-in edit controllers: publishes the parameters to the host, converts their values and
// reports edits to the host's component handler.
#pragma once

#include "base/core/object/iptr.h"
#include "base/plugininterface/controller/parametercontainer.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/processor/componentbase.h"

#include <atomic>

namespace Korvane::Qev {

class EditController : public ComponentBase, public IEditController, public IEditController2 {
public:
    KR_DECLARE_CLASS(EditController, ComponentBase)

    EditController();
    // Releases the parameters still held; the handlers are released by terminate.
    ~EditController() override;
    EditController(const EditController&) = delete;
    EditController& operator=(const EditController&) = delete;

    // IEditController, IEditController2, then the component base's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(ComponentBase)

    // IPluginBase (reached through the component base and through IEditController alike).
    tresult initialize(FUnknown* context) override;
    // Drops every parameter and the handlers, then the component base's terminate.
    tresult terminate() override;

    // IEditController. The state and view operations are left to subclasses.
    tresult setComponentState(IBStream* state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(IComponentHandler* handler) override;
    IPlugView* createView(const char8* name) override;

    // IEditController2.
    tresult setKnobMode(int32 mode) override;
    tresult openHelp(bool onlyCheck) override;
    tresult openAboutBox(bool onlyCheck) override;

    // Edits reported to the host's component handler; kResultFalse without a handler.
    virtual tresult beginEdit(ParamID id);
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized);
    virtual tresult endEdit(ParamID id);
    // Through the handler's second interface; kNotImplemented without it.
    virtual tresult startGroupEdit();
    virtual tresult finishGroupEdit();
    // Told by the controller's editor views. Empty here.
    virtual void editorDestroyed(IPlugView* editor);
    virtual void editorAttached(IPlugView* editor);
    virtual void editorRemoved(IPlugView* editor);
    // The parameter with the id (borrowed), or null. Every lookup by id goes through it.
    virtual Parameter* getParameterObject(ParamID id);
    // kResultOk and a copy of the parameter's record; kResultFalse when no parameter has the id.
    virtual tresult getParameterInfoByTag(ParamID id, ParameterInfo& info);
    // Through the handler's second interface; kNotImplemented without it.
    virtual tresult setDirty(bool state);
    virtual tresult requestOpenEditor(const char8* name);

    IComponentHandler* getComponentHandler() const { return componentHandler.get(); }

    // The knob mode the host last set on any controller of this module. Kept for hosts only; nothing
    // reads it to change behaviour.
    static int32 getHostKnobMode() { return hostKnobMode.load(std::memory_order_relaxed); }

protected:
    IPtr<IComponentHandler> componentHandler;
    IPtr<IComponentHandler2> componentHandler2;
    ParameterContainer parameters;

private:
    static inline std::atomic<int32> hostKnobMode{0};
};

} // namespace Korvane::Qev
