#include "ombrix4/engine/contexts/enginecontext.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"

#include <gtest/gtest.h>

namespace Ombrix::EngineTest {
namespace {

TEST(EngineContextOfEngine, TheEngineMakesItsContextAndTheContextNamesTheEngine) {
    EngineHolder engine;
    EngineContext* context = engine->getEngineContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->getEngine(), engine.engine);

    void* answer = nullptr;
    ASSERT_EQ(context->queryInterface(EngineContext::iid.toTUID(), &answer), Korvane::kResultOk);
    auto* asked = static_cast<EngineContext*>(static_cast<Korvane::IHostClasses*>(answer));
    EXPECT_EQ(asked, context);
    asked->release();

    void* app = nullptr;
    ASSERT_EQ(context->queryInterface(Korvane::Qev::IHostApplication::iid.toTUID(), &app), Korvane::kResultOk);
    Korvane::Qev::String128 name{};
    EXPECT_EQ(static_cast<Korvane::Qev::IHostApplication*>(app)->getName(name), Korvane::kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Ombrix 4");
    static_cast<Korvane::Qev::IHostApplication*>(app)->release();
}

TEST(EngineContextOfEngine, AContextKeptBeyondTheEngineNoLongerNamesIt) {
    auto* engine = new Engine(1);
    EngineContext* context = engine->getEngineContext();
    context->addRef();
    auto* module = new RecordingProcessor(16);
    ASSERT_EQ(module->initialize(context), Korvane::kResultOk);
    engine->release();
    EXPECT_EQ(context->getEngine(), nullptr);
    // Terminating the module afterwards finds no engine to forget it in.
    EXPECT_EQ(module->terminate(), Korvane::kResultOk);
    module->release();
    context->release();
}

// A module that leaves the tree is forgotten by the engine behind its host context: a document change still
// unread in the engine's ring never reaches it. The module knows its engine only through the context.
TEST(EngineContextOfEngine, TerminateForgetsTheModuleInTheEngineOfItsHostContext) {
    for (const bool terminate : {false, true}) {
        auto* module = new RecordingProcessor(16);
        {
            EngineHolder engine;
            ASSERT_EQ(module->initialize(engine->getEngineContext()), Korvane::kResultOk);
            engine->postInstanceProcessor(module);
            HostBlock block(64);
            engine->process(block.data);
            module->setEngine(nullptr);
            EXPECT_EQ(engine->setProcessorParameter(module, 7, 0.25), 1);
            if (terminate) module->terminate();
            engine->process(block.data);
            EXPECT_EQ(module->parameters.size(), terminate ? 0u : 1u) << terminate;
        }
        module->release();
    }
}

} // namespace
} // namespace Ombrix::EngineTest
