#include "ombrix4/engine/contexts/enginecontext.h"

#include "base/plugininterface/entry/qevmessage.h"
#include "base/plugininterface/interfaces/imessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ombrix;
using Korvane::FUnknown;

namespace {

Engine* fakeEngine() {
    static int place;
    return reinterpret_cast<Engine*>(&place);
}

} // namespace

TEST(EngineContext, AnswersItselfAndItsHostApplicationPart) {
    auto* context = new EngineContext(fakeEngine());
    EXPECT_EQ(context->getEngine(), fakeEngine());
    void* obj = nullptr;
    for (const Korvane::FUID* iid : {&FUnknown::iid, &EngineContext::iid, &Korvane::IHostClasses::iid}) {
        ASSERT_EQ(context->queryInterface(iid->toTUID(), &obj), Korvane::kResultOk);
        EXPECT_EQ(obj, static_cast<Korvane::IHostClasses*>(context));
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 1u);
    }
    ASSERT_EQ(context->queryInterface(Korvane::Qev::IHostApplication::iid.toTUID(), &obj), Korvane::kResultOk);
    auto* application = static_cast<Korvane::Qev::IHostApplication*>(obj);
    EXPECT_NE(obj, static_cast<void*>(static_cast<Korvane::IHostClasses*>(context)));
    Korvane::Qev::String128 name{};
    EXPECT_EQ(application->getName(name), Korvane::kResultOk);
    EXPECT_EQ(std::u16string(name), u"Ombrix 4");
    // The part counts references with the context.
    EXPECT_EQ(application->addRef(), 3u);
    EXPECT_EQ(application->release(), 2u);
    EXPECT_EQ(application->release(), 1u);

    const Korvane::FUID other{1, 2, 3, 4};
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(context->queryInterface(other.toTUID(), &obj), Korvane::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(context->release(), 0u);
}

TEST(EngineContext, CreatesRegisteredClassesOnly) {
    auto* context = new EngineContext(nullptr);
    FUnknown* made = nullptr;
    ASSERT_EQ(context->createInstance(Korvane::Qev::IMessage::iid.toTUID(), &made), 0);
    ASSERT_NE(made, nullptr);
    made->release();
    const Korvane::FUID unknownClass{0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321};
    made = reinterpret_cast<FUnknown*>(1);
    EXPECT_EQ(context->createInstance(unknownClass.toTUID(), &made), 1);
    EXPECT_EQ(made, nullptr);

    void* obj = nullptr;
    ASSERT_EQ(context->queryInterface(Korvane::Qev::IHostApplication::iid.toTUID(), &obj), Korvane::kResultOk);
    auto* application = static_cast<Korvane::Qev::IHostApplication*>(obj);
    void* message = nullptr;
    ASSERT_EQ(application->createInstance(Korvane::Qev::IMessage::iid.toTUID(), Korvane::Qev::IMessage::iid.toTUID(),
                                          &message),
              Korvane::kResultOk);
    ASSERT_NE(message, nullptr);
    static_cast<Korvane::Qev::IMessage*>(message)->setMessageId("hello");
    EXPECT_STREQ(static_cast<Korvane::Qev::IMessage*>(message)->getMessageId(), "hello");
    static_cast<Korvane::Qev::IMessage*>(message)->release();
    message = reinterpret_cast<void*>(1);
    EXPECT_EQ(application->createInstance(unknownClass.toTUID(), FUnknown::iid.toTUID(), &message), 1);
    EXPECT_EQ(message, nullptr);
    application->release();
    context->release();
}
