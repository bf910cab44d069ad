#include "base/plugininterface/testmodule/kittestcontroller.h"

#include "base/core/object/iptr.h"
#include "base/core/streamer/ibstreamer.h"
#include "base/core/text/fstring.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/testmodule/kitteststate.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <cstring>
#include <new>

namespace KitTestModule {

using namespace Korvane;
using namespace Korvane::Qev;

tresult KitTestController::initialize(FUnknown* context) {
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk) return result;
    if (getUnitCount() == 0) buildUnits();
    if (getParameterCount() == 0) buildParameters();
    return kResultOk;
}

void KitTestController::buildUnits() {
    addUnit(new (std::nothrow) Unit(u"Root", kRootUnitId, kNoParentUnitId, kProgramListId));
    addUnit(new (std::nothrow) Unit(u"Tone", kToneUnitId, kRootUnitId));

    auto* list = new (std::nothrow) ProgramListWithPitchNames(u"Factory", kProgramListId, kRootUnitId);
    if (!list) return;
    list->addProgram(u"Init");
    list->addProgram(u"Bright");
    list->addProgram(u"Dark");
    list->setProgramInfo(0, "MusicalInstrument", u"Synth");
    list->setProgramInfo(0, "MusicalInstrument", u"Piano"); // the first value stays
    list->setProgramInfo(1, "Style", u"");                  // empty: not reported
    list->setPitchName(1, 60, u"Middle C");
    addProgramList(list);
}

void KitTestController::buildParameters() {
    parameters.addParameter(new (std::nothrow) RangeParameter(u"Gain", kGainId, u"x", 0., 2., 1., 0,
                                                              ParameterInfo::kCanAutomate, kToneUnitId));
    if (auto* mode = new (std::nothrow) StringListParameter(
            u"Mode", kModeId, nullptr, ParameterInfo::kCanAutomate | ParameterInfo::kIsList, kToneUnitId)) {
        mode->appendString(u"Clean");
        mode->appendString(u"Warm");
        mode->appendString(u"Hot");
        parameters.addParameter(mode);
    }
    parameters.addParameter(new (std::nothrow) Parameter(u"Bypass", kBypassId, nullptr, 0., 1,
                                                         ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    parameters.addParameter(new (std::nothrow) RangeParameter(u"Transpose", kTransposeId, u"st", -12., 12., 0., 24,
                                                              ParameterInfo::kCanAutomate, kToneUnitId));
    if (ProgramList* list = getProgramList(kProgramListId)) {
        // The list keeps a reference of its own; the container takes over the new parameter's one.
        parameters.addParameter(list->getParameter());
    }
    // A range parameter starts at 0 whatever its default: every parameter starts at its default here,
    // as the processor does.
    for (int32 i = 0; i < parameters.getParameterCount(); ++i) {
        Parameter* parameter = parameters.getParameterByIndex(i);
        parameter->setNormalized(parameter->getInfo().defaultNormalizedValue);
    }
}

tresult KitTestController::setComponentState(IBStream* state) {
    ProcessorState processor;
    if (!processor.read(state)) return kResultFalse;
    setParamNormalized(kGainId, processor.gain);
    setParamNormalized(kModeId, processor.mode);
    setParamNormalized(kBypassId, processor.bypass);
    setParamNormalized(kTransposeId, processor.transpose);
    return kResultOk;
}

tresult KitTestController::setState(IBStream* state) {
    if (!state) return kResultFalse;
    IBStreamer streamer(state);
    int32 version = 0;
    int32 unit = 0;
    double program = 0.;
    if (!streamer.readInt32(version) || version != kStateVersion || !streamer.readInt32(unit) ||
        !streamer.readDouble(program) || !(program >= 0. && program <= 1.))
        return kResultFalse;
    selectUnit(unit);
    setParamNormalized(kProgramId, program);
    return kResultOk;
}

tresult KitTestController::getState(IBStream* state) {
    if (!state) return kResultFalse;
    IBStreamer streamer(state);
    return streamer.writeInt32(kStateVersion) && streamer.writeInt32(getSelectedUnit()) &&
                   streamer.writeDouble(getParamNormalized(kProgramId))
               ? kResultOk
               : kResultFalse;
}

tresult KitTestController::receiveText(const char8* text) {
    IPtr<IMessage> hello(allocateMessage(), false);
    if (!hello || !hello->getAttributes()) return kResultFalse;
    hello->setMessageId(kHelloMessage);
    IAttributeList* attributes = hello->getAttributes();
    const String wide(text ? text : "");
    const size_t length = text ? std::strlen(text) : 0;
    attributes->setInt("Number", static_cast<int64>(length));
    attributes->setFloat("Level", 0.25);
    attributes->setString("Text", wide.text16());
    attributes->setBinary("Blob", text, static_cast<uint32>(length));
    return sendMessage(hello);
}

tresult KitTestController::notify(IMessage* message) {
    if (!message) return E_INVALIDARG;
    const char8* id = message->getMessageId();
    IAttributeList* attributes = message->getAttributes();
    if (id && attributes && std::strcmp(id, kReplyMessage) == 0) {
        int64 number = 0;
        TChar text[128] = {};
        if (attributes->getInt("Number", number) != kResultOk ||
            attributes->getString("Text", text, sizeof text) != kResultOk)
            return kResultFalse;
        text[127] = 0;
        IPtr<IMessage> ack(allocateMessage(), false);
        if (!ack || !ack->getAttributes()) return kResultFalse;
        ack->setMessageId(kAckMessage);
        ack->getAttributes()->setInt("Number", number + 1);
        ack->getAttributes()->setString("Text", text);
        return sendMessage(ack);
    }
    return EditControllerEx1::notify(message);
}

} // namespace KitTestModule
