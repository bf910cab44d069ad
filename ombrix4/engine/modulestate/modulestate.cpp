#include "ombrix4/engine/modulestate/modulestate.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/ipath.h"
#include "base/os/settings/ossettingsfile.h"
#include "base/plugininterface/entry/qevmessage.h"
#include "base/plugininterface/interfaces/iattributelist.h"
#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/interfaces/iconnectionpoint.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/presets/presetfile.h"
#include "ombrix4/documents/actionprocessor.h"

#include <new>
#include <string>

namespace Ombrix {

using Korvane::FMemoryStream;
using Korvane::FNFileSystem;
using Korvane::FNPath;
using Korvane::FStream;
using Korvane::IBStream;
using Korvane::int64;
using Korvane::IPtr;
using Korvane::kResultOk;
using Korvane::TUID;
using Korvane::Qev::IComponent;
using Korvane::Qev::IConnectionPoint;
using Korvane::Qev::IEditController;
using Korvane::Qev::IMessage;
using Korvane::Qev::PresetFile;
using Korvane::Qev::QevMessage;

namespace {

ModuleUndoContextFinder undoContextFinder = nullptr;

constexpr int32 kOpenForReading = 5;

template <class I> IPtr<I> query(FUnknown* object) {
    IPtr<I> answer;
    answer.queryFrom(object);
    return answer;
}

// The native path of the object's path; null when it has none or its text is empty.
FNPath* nativePathOf(FUnknown* pathObject) {
    IPtr<Korvane::IPath> path = query<Korvane::IPath>(pathObject);
    if (!path) return nullptr;
    auto* native = new (std::nothrow) FNPath(path.get());
    if (!native) return nullptr;
    Korvane::String text;
    if (!native->getFullPath(text) || text.isEmpty()) {
        native->release();
        return nullptr;
    }
    return native;
}

// The bytes of the stream from its position to its end in a memory stream of their own, at position 0.
IPtr<FMemoryStream> copyOf(IBStream* stream) {
    IPtr<FMemoryStream> copy(new (std::nothrow) FMemoryStream, false);
    if (!copy || !stream) return {};
    char buffer[4096];
    for (;;) {
        int32 count = 0;
        if (stream->read(buffer, sizeof buffer, &count) != kResultOk || count <= 0) break;
        if (copy->writeRaw(buffer, count) != count) return {};
    }
    copy->seek(0, Korvane::FStreamer::kSeekSet);
    return copy;
}

IBStream* asStream(FMemoryStream* stream) {
    return static_cast<IBStream*>(stream);
}

// Loads the state directly, without an undo step.
int32 loadDirectly(IBStream* stream, FUnknown* module) {
    IPtr<IInternalQEV3Wrapper> wrapper = query<IInternalQEV3Wrapper>(module);
    if (!wrapper) return -1;
    IPtr<IEditController> effectController = query<IEditController>(wrapper->getWrappedEffect());
    IPtr<IModuleController> controller = query<IModuleController>(module);
    if (!effectController || !controller) return -1;
    PresetFile file(stream);
    if (!file.readChunkList()) return -1;
    for (int32 i = 0; i < controller->countProcessors(); ++i) {
        IPtr<IInternalQEV3Wrapper> processor = query<IInternalQEV3Wrapper>(controller->getProcessor(i));
        if (!processor) continue;
        if (!file.seekToComponentState()) return -1;
        processor->setWrappedComponentState(stream); // each processor's own answer does not count
    }
    if (!file.seekToComponentState()) return -1;
    tresult result = effectController->setComponentState(stream);
    if (result != kResultOk) return result;
    // The wrapper's closing step: -1 (what every wrapper of the system answers) means nothing further is
    // to be done and the load succeeded; 0 asks for the wrapped effect's own component state as well.
    int32 step = wrapper->finishStateLoad();
    if (step == -1) return 0;
    if (step != 0) return step;
    if (!file.seekToComponentState()) return -1;
    wrapper->setWrappedComponentState(stream);
    return file.seekToComponentState() ? 0 : -1;
}

} // namespace

// One undoable load of a module's component state: saves the present state first, so that undo can
// bring it back, then loads the new one directly.
class SetComponentStateExecutor : public Executor {
public:
    SetComponentStateExecutor(FUnknown* module, IBStream* stream) : module(module), newState(copyOf(stream)) {
        setContext(kUndoParameter);
    }
    bool doIt() override {
        if (!newState) return false;
        IPtr<FMemoryStream> saved(new (std::nothrow) FMemoryStream, false);
        if (!saved || saveModuleState(asStream(saved.get()), module.get()) != 0) return false;
        saved->seek(0, Korvane::FStreamer::kSeekSet);
        oldState = saved;
        return load(newState.get());
    }
    bool undoIt() override { return oldState && load(oldState.get()); }
    bool redoIt() override { return newState && load(newState.get()); }

private:
    bool load(FMemoryStream* state) {
        state->seek(0, Korvane::FStreamer::kSeekSet);
        return loadDirectly(asStream(state), module.get()) == 0;
    }

    IPtr<FUnknown> module;
    IPtr<FMemoryStream> newState;
    IPtr<FMemoryStream> oldState;
};

void setModuleUndoContextFinder(ModuleUndoContextFinder finder) {
    undoContextFinder = finder;
}

int32 sendMessage(FUnknown* target, bool toAllProcessors, IMessage* message) {
    if (!target) return -1;
    if (toAllProcessors) {
        IPtr<IModuleController> controller = query<IModuleController>(target);
        if (!controller) return -1;
        for (int32 i = 0; i < controller->countProcessors(); ++i) {
            IPtr<IConnectionPoint> point = query<IConnectionPoint>(controller->getProcessor(i));
            if (!point) continue;
            tresult result = point->notify(message);
            if (result != kResultOk) return result;
        }
        return 0;
    }
    IPtr<IConnectionPoint> point;
    if (IPtr<IInternalQEV3Wrapper> wrapper = query<IInternalQEV3Wrapper>(target)) {
        IPtr<IEditController> controller = query<IEditController>(wrapper->getWrappedEffect());
        point = query<IConnectionPoint>(controller.get());
    } else {
        point = query<IConnectionPoint>(target);
    }
    return point ? point->notify(message) : -1;
}

int32 sendFloatMessage(FUnknown* target, bool toAllProcessors, const char* messageId, const char* attributeId,
                       double value) {
    IPtr<QevMessage> message(new (std::nothrow) QevMessage, false);
    if (!message) return -1;
    message->setMessageId(messageId);
    if (message->getAttributes()) message->getAttributes()->setFloat(attributeId, value);
    return sendMessage(target, toAllProcessors, message.get());
}

int32 sendIntMessage(FUnknown* target, bool toAllProcessors, const char* messageId, const char* attributeId,
                     int64 value) {
    IPtr<QevMessage> message(new (std::nothrow) QevMessage, false);
    if (!message) return -1;
    message->setMessageId(messageId);
    if (message->getAttributes()) message->getAttributes()->setInt(attributeId, value);
    return sendMessage(target, toAllProcessors, message.get());
}

int32 saveModuleState(IBStream* stream, FUnknown* module) {
    IPtr<IModuleController> controller = query<IModuleController>(module);
    IPtr<IInternalQEV3Wrapper> wrapper = query<IInternalQEV3Wrapper>(module);
    if (!stream || !controller || !wrapper) return -1;
    IPtr<IEditController> effectController = query<IEditController>(wrapper->getWrappedEffect());
    for (int32 i = 0; i < controller->countProcessors(); ++i) {
        IPtr<IComponent> component = query<IComponent>(controller->getProcessor(i));
        if (!component) continue;
        TUID classId = {};
        component->getControllerClassId(classId);
        if (PresetFile::savePreset(stream, Korvane::FUID(classId), component.get(), effectController.get())) return 0;
    }
    return -1;
}

int32 loadModuleState(IBStream* stream, FUnknown* module, bool undoable) {
    if (!stream || !module) return -1;
    if (undoable && undoContextFinder) {
        if (ActionProcessor* context = undoContextFinder(module)) {
            auto* executor = new (std::nothrow) SetComponentStateExecutor(module, stream);
            if (!executor) return -1;
            return context->perform(executor) ? 0 : -1;
        }
    }
    return loadDirectly(stream, module);
}

int32 saveModulePreset(FUnknown* pathObject, FUnknown* module) {
    FNPath* path = nativePathOf(pathObject);
    if (!path) return -1;
    // The state is made in memory and replaces the preset in one step once it is whole: a failed save
    // leaves an existing preset as it was, and no reader ever sees a part.
    std::string target;
    IPtr<FMemoryStream> memory(new (std::nothrow) FMemoryStream, false);
    int32 result = -1;
    if (memory && FNFileSystem::getNativeText(*path, target)) {
        result = saveModuleState(static_cast<IBStream*>(memory.get()), module);
        if (result == 0) {
            const std::string bytes(reinterpret_cast<const char*>(memory->getData()),
                                    static_cast<size_t>(memory->getSize()));
            if (Korvane::Os::replaceWholeFile(target.c_str(), bytes, nullptr) != 0) result = -1;
        }
    }
    path->release();
    return result;
}

int32 loadModulePreset(FUnknown* pathObject, FUnknown* module, bool undoable) {
    FNPath* path = nativePathOf(pathObject);
    if (!path) return -1;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path, kOpenForReading);
    path->release();
    if (!stream) return -1;
    int32 result = loadModuleState(static_cast<IBStream*>(stream), module, undoable);
    files.closeStream(stream);
    return result;
}

} // namespace Ombrix
