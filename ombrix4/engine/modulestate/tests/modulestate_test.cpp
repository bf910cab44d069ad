#include "base/core/streams/fmemorystream.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/ipath.h"
#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/engine/modulestate/modulestate.h"
#include "ombrix4/engine/modulestate/tests/modulestatefakes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Ombrix::ModuleStateTest {
namespace {

using Korvane::FMemoryStream;
using Korvane::FNPath;
using Strings = std::vector<std::string>;

IBStream* asStream(FMemoryStream* stream) {
    return static_cast<IBStream*>(stream);
}

IPtr<FMemoryStream> savedState(FakeModule& module) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    EXPECT_EQ(saveModuleState(asStream(stream.get()), static_cast<IModuleController*>(&module)), 0);
    stream->seek(0, Korvane::FStreamer::kSeekSet);
    return stream;
}

FUnknown* pathOf(FNPath* path) {
    return static_cast<Korvane::IPath*>(path);
}

FUnknown* unknownOf(FakeModule& module) {
    return static_cast<IModuleController*>(&module);
}

TEST(ModuleMessages, ToAllProcessorsStopsAtTheFirstOtherAnswer) {
    IPtr<FakeModule> module(new FakeModule, false);
    module->addProcessor();
    module->addProcessor()->answer = 1;
    module->addProcessor();
    EXPECT_EQ(sendFloatMessage(unknownOf(*module), true, "Meter", "Level", 0.5), 1);
    EXPECT_EQ(module->processors[0]->messages, Strings({"Meter"}));
    EXPECT_EQ(module->processors[1]->messages, Strings({"Meter"}));
    EXPECT_TRUE(module->processors[2]->messages.empty());

    IPtr<FakeModule> empty(new FakeModule, false);
    EXPECT_EQ(sendIntMessage(unknownOf(*empty), true, "Meter", "Level", 3), 0);
}

TEST(ModuleMessages, ToTheControllerOrTheTarget) {
    IPtr<FakeModule> module(new FakeModule, false);
    module->addProcessor();
    // A wrapper: the wrapped effect's controller gets the message.
    EXPECT_EQ(sendIntMessage(unknownOf(*module), false, "Choose", "Index", 4), 7);
    EXPECT_EQ(module->controller->messages, Strings({"Choose"}));
    EXPECT_TRUE(module->processors[0]->messages.empty());
    // Any other object with a connection point gets it itself.
    IPtr<FakeProcessor> plain(new FakeProcessor, false);
    plain->wrapper = false;
    plain->answer = 3;
    EXPECT_EQ(sendIntMessage(static_cast<Korvane::Qev::IComponent*>(plain.get()), false, "Hello", "X", 1), 3);
    EXPECT_EQ(plain->messages, Strings({"Hello"}));
    // Neither a wrapper nor a connection point, nor a module controller: nothing is sent.
    IPtr<FObject> nothing(new FObject, false);
    EXPECT_EQ(sendIntMessage(nothing.get(), false, "Hello", "X", 1), -1);
    EXPECT_EQ(sendFloatMessage(nothing.get(), true, "Hello", "X", 1), -1);
    EXPECT_EQ(sendIntMessage(nullptr, false, "Hello", "X", 1), -1);
}

TEST(ModuleState, SavedStateLoadsIntoAnotherModule) {
    IPtr<FakeModule> source(new FakeModule, false);
    source->addProcessor()->state = "first state";
    IPtr<FMemoryStream> state = savedState(*source);
    EXPECT_GT(state->getSize(), 48);

    IPtr<FakeModule> target(new FakeModule, false);
    target->addProcessor();
    target->addProcessor()->wrapper = false; // not a wrapper: left out
    target->addProcessor();
    EXPECT_EQ(loadModuleState(asStream(state.get()), unknownOf(*target), false), 0);
    EXPECT_EQ(target->processors[0]->received, Strings({"first state"}));
    EXPECT_TRUE(target->processors[1]->received.empty());
    EXPECT_EQ(target->processors[2]->received, Strings({"first state"}));
    EXPECT_EQ(target->controller->componentStates, Strings({"first state"}));
    EXPECT_EQ(target->finishCalls, 1);
    EXPECT_TRUE(target->ownStates.empty());

    // A closing step that asks for it gives the wrapped effect the state as well.
    state->seek(0, Korvane::FStreamer::kSeekSet);
    target->finishAnswer = 0;
    EXPECT_EQ(loadModuleState(asStream(state.get()), unknownOf(*target), false), 0);
    EXPECT_EQ(target->ownStates, Strings({"first state"}));
    // The controller's refusal is the result.
    state->seek(0, Korvane::FStreamer::kSeekSet);
    target->controller->answer = 5;
    EXPECT_EQ(loadModuleState(asStream(state.get()), unknownOf(*target), false), 5);
}

TEST(ModuleState, MissingPartsAndBadFilesAreRefused) {
    IPtr<FakeModule> module(new FakeModule, false);
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    EXPECT_EQ(saveModuleState(asStream(stream.get()), unknownOf(*module)), -1); // no processor
    module->addProcessor()->wrapper = true;
    IPtr<FObject> plain(new FObject, false);
    EXPECT_EQ(saveModuleState(asStream(stream.get()), plain.get()), -1);
    EXPECT_EQ(loadModuleState(asStream(stream.get()), plain.get(), false), -1);
    EXPECT_EQ(saveModuleState(nullptr, unknownOf(*module)), -1);

    const std::string garbage[] = {"", "QEV3", std::string(100, 'x'), "QEV3\x01\0\0\0" + std::string(60, '0')};
    for (const std::string& bytes : garbage) {
        IPtr<FMemoryStream> bad(new FMemoryStream, false);
        bad->writeRaw(bytes.data(), static_cast<Korvane::int64>(bytes.size()));
        bad->seek(0, Korvane::FStreamer::kSeekSet);
        EXPECT_EQ(loadModuleState(asStream(bad.get()), unknownOf(*module), false), -1);
        EXPECT_TRUE(module->processors[0]->received.empty());
        EXPECT_TRUE(module->controller->componentStates.empty());
    }

    // A module whose wrapped effect has no controller cannot be loaded.
    IPtr<FMemoryStream> state = savedState(*module);
    module->controller = nullptr;
    EXPECT_EQ(loadModuleState(asStream(state.get()), unknownOf(*module), false), -1);
}

TEST(ModuleState, PresetFilesOnDisk) {
    Korvane::TestSupport::TemporaryFolder folder;
    IPtr<FakeModule> module(new FakeModule, false);
    module->addProcessor()->state = "on disk";
    IPtr<FNPath> empty(new FNPath, false);
    EXPECT_EQ(saveModulePreset(pathOf(empty.get()), unknownOf(*module)), -1);
    EXPECT_EQ(loadModulePreset(pathOf(empty.get()), unknownOf(*module), false), -1);
    EXPECT_EQ(saveModulePreset(nullptr, unknownOf(*module)), -1);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    IPtr<FNPath> path(new FNPath(Korvane::String(folder.file("preset.qevpreset").c_str()), FNPath::kFile), false);
    ASSERT_EQ(saveModulePreset(pathOf(path.get()), unknownOf(*module)), 0);
    EXPECT_GT(std::filesystem::file_size(folder / "preset.qevpreset"), 48u);
    IPtr<FakeModule> other(new FakeModule, false);
    other->addProcessor();
    // Undoable, but the module has no undo context: loaded directly.
    EXPECT_EQ(loadModulePreset(pathOf(path.get()), unknownOf(*other), true), 0);
    EXPECT_EQ(other->processors[0]->received, Strings({"on disk"}));
    // Saving again replaces the preset; a failed save leaves it whole, and no temporary file behind.
    module->processors[0]->state = "second";
    ASSERT_EQ(saveModulePreset(pathOf(path.get()), unknownOf(*module)), 0);
    IPtr<FakeModule> broken(new FakeModule, false);
    EXPECT_EQ(saveModulePreset(pathOf(path.get()), unknownOf(*broken)), -1);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(loadModulePreset(pathOf(path.get()), unknownOf(*other), false), 0);
    EXPECT_EQ(other->processors[0]->received, Strings({"on disk", "second"}));
    IPtr<FNPath> missing(new FNPath(Korvane::String(folder.file("none.qevpreset").c_str()), FNPath::kFile), false);
    EXPECT_EQ(loadModulePreset(pathOf(missing.get()), unknownOf(*other), false), -1);
}

ActionProcessor* testContext = nullptr;
ActionProcessor* findTestContext(FUnknown*) {
    return testContext;
}

TEST(ModuleState, UndoableLoadIsOneStep) {
    IPtr<FakeModule> source(new FakeModule, false);
    source->addProcessor()->state = "new";
    IPtr<FMemoryStream> state = savedState(*source);

    IPtr<FakeModule> module(new FakeModule, false);
    module->addProcessor()->state = "old";
    IPtr<ActionProcessor> context(new ActionProcessor, false);
    testContext = context.get();
    setModuleUndoContextFinder(&findTestContext);
    EXPECT_EQ(loadModuleState(asStream(state.get()), unknownOf(*module), true), 0);
    EXPECT_EQ(module->processors[0]->received, Strings({"new"}));
    EXPECT_EQ(context->getUndoCount(), 1);
    EXPECT_TRUE(context->undo(kUndoAll));
    EXPECT_EQ(module->processors[0]->received, Strings({"new", "old"}));
    EXPECT_TRUE(context->redo(kUndoAll));
    EXPECT_EQ(module->processors[0]->received, Strings({"new", "old", "new"}));
    // A load that fails is no step.
    IPtr<FMemoryStream> bad(new FMemoryStream, false);
    EXPECT_EQ(loadModuleState(asStream(bad.get()), unknownOf(*module), true), -1);
    EXPECT_EQ(context->getUndoCount(), 1);
    setModuleUndoContextFinder(nullptr);
    testContext = nullptr;
}

} // namespace
} // namespace Ombrix::ModuleStateTest
