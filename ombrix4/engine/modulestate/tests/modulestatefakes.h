// Fake effect modules for the module state tests and the preset fuzz target: processors that record their
// messages and states, the wrapped effect's controller, and a module answering the module controller and
// wrapper interfaces.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/ibstream.h"
#include "base/plugininterface/controller/editcontroller.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/processor/component.h"
#include "ombrix4/engine/modulestate/moduleinterfaces.h"

#include <string>
#include <vector>

namespace Ombrix::ModuleStateTest {

using Korvane::FObject;
using Korvane::IBStream;
using Korvane::IPtr;
using Korvane::kResultOk;
using Korvane::TUID;

// The fakes' state form: a 32-bit length (at most 4096), then the bytes.
inline tresult writeState(IBStream* stream, const std::string& text) {
    Korvane::int32 size = static_cast<Korvane::int32>(text.size());
    Korvane::int32 written = 0;
    if (stream->write(&size, 4, &written) != kResultOk || written != 4) return Korvane::kResultFalse;
    return stream->write(text.data(), size, &written) == kResultOk && written == size ? kResultOk
                                                                                      : Korvane::kResultFalse;
}
inline std::string readState(IBStream* stream) {
    Korvane::int32 size = 0;
    Korvane::int32 count = 0;
    if (stream->read(&size, 4, &count) != kResultOk || count != 4 || size < 0 || size > 4096) return "<bad>";
    std::string text(static_cast<size_t>(size), '\0');
    if (size > 0 && (stream->read(text.data(), size, &count) != kResultOk || count != size)) return "<short>";
    return text;
}

// A connected processor: answers notify with a chosen result, keeps its state text, and as a wrapper takes a
// component state from a stream.
class FakeProcessor : public Korvane::Qev::Component, public IInternalQEV3Wrapper {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (wrapper) KR_QUERY_INTERFACE(iid, obj, IInternalQEV3Wrapper)
        return Component::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(Component)

    tresult notify(Korvane::Qev::IMessage* message) override {
        messages.push_back(message && message->getMessageId() ? message->getMessageId() : "");
        return answer;
    }
    tresult getState(IBStream* stream) override { return writeState(stream, state); }
    tresult setState(IBStream* stream) override {
        state = readState(stream);
        return kResultOk;
    }
    FUnknown* getWrappedEffect() override { return nullptr; }
    int32 finishStateLoad() override { return -1; }
    tresult setWrappedComponentState(IBStream* stream) override {
        received.push_back(readState(stream));
        return kResultOk;
    }

    bool wrapper = true;
    tresult answer = 0;
    std::string state = "processor";
    std::vector<std::string> messages;
    std::vector<std::string> received;
};

// The wrapped effect's controller.
class FakeController : public Korvane::Qev::EditController {
public:
    tresult notify(Korvane::Qev::IMessage* message) override {
        messages.push_back(message && message->getMessageId() ? message->getMessageId() : "");
        return 7;
    }
    tresult setComponentState(IBStream* stream) override {
        componentStates.push_back(readState(stream));
        return answer;
    }
    tresult getState(IBStream* stream) override { return writeState(stream, "ctl"); }
    tresult answer = 0;
    std::vector<std::string> messages;
    std::vector<std::string> componentStates;
};

class FakeModule : public FObject, public IModuleController, public IInternalQEV3Wrapper {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IModuleController)
        KR_QUERY_INTERFACE(iid, obj, IInternalQEV3Wrapper)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    int32 countProcessors() override { return static_cast<int32>(processors.size()); }
    FUnknown* getProcessor(int32 index) override {
        return index >= 0 && index < countProcessors()
                   ? static_cast<IInternalQEV3Wrapper*>(processors[static_cast<size_t>(index)].get())
                   : nullptr;
    }
    FUnknown* getWrappedEffect() override {
        return controller ? static_cast<Korvane::Qev::IEditController*>(controller.get()) : nullptr;
    }
    int32 finishStateLoad() override {
        ++finishCalls;
        return finishAnswer;
    }
    tresult setWrappedComponentState(IBStream* stream) override {
        ownStates.push_back(readState(stream));
        return kResultOk;
    }

    FakeProcessor* addProcessor() {
        IPtr<FakeProcessor> processor(new FakeProcessor, false);
        processors.push_back(processor);
        return processor.get();
    }

    std::vector<IPtr<FakeProcessor>> processors;
    IPtr<FakeController> controller{new FakeController, false};
    int32 finishAnswer = -1;
    int finishCalls = 0;
    std::vector<std::string> ownStates;
};

} // namespace Ombrix::ModuleStateTest
