#include "ombrix4/engine/contexts/hostcontext.h"

#include "base/io/registry/fregistry.h"
#include "base/plugininterface/interfaces/imessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ombrix;
using Korvane::FUnknown;

TEST(HostContext, OneObjectAnswersBothInterfaces) {
    HostContext* context = HostContext::instance();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context, HostContext::instance());
    void* obj = nullptr;
    ASSERT_EQ(context->queryInterface(Korvane::IHostClasses::iid.toTUID(), &obj), Korvane::kResultOk);
    EXPECT_EQ(obj, static_cast<Korvane::IHostClasses*>(context));
    static_cast<Korvane::IHostClasses*>(obj)->release();
    ASSERT_EQ(context->queryInterface(Korvane::Qev::IHostApplication::iid.toTUID(), &obj), Korvane::kResultOk);
    EXPECT_EQ(obj, static_cast<Korvane::Qev::IHostApplication*>(context));
    static_cast<Korvane::Qev::IHostApplication*>(obj)->release();
    const Korvane::FUID other{1, 2, 3, 4};
    EXPECT_EQ(context->queryInterface(other.toTUID(), &obj), Korvane::kNoInterface);
}

TEST(HostContext, NameIsTheApplicationsName) {
    Korvane::FRegistryBackup::setApplicationName(u"Quillet");
    Korvane::Qev::String128 name{};
    EXPECT_EQ(HostContext::instance()->getName(name), Korvane::kResultOk);
    EXPECT_EQ(std::u16string(name), u"Quillet");
    std::u16string longName(200, u'x');
    Korvane::FRegistryBackup::setApplicationName(longName.c_str());
    EXPECT_EQ(HostContext::instance()->getName(name), Korvane::kResultOk);
    EXPECT_EQ(std::u16string(name), std::u16string(127, u'x'));
}

TEST(HostContext, CreatesMessagesAndRegisteredClasses) {
    HostContext* context = HostContext::instance();
    Korvane::Qev::IHostApplication* application = context;
    void* obj = nullptr;
    ASSERT_EQ(
        application->createInstance(Korvane::Qev::IMessage::iid.toTUID(), Korvane::Qev::IMessage::iid.toTUID(), &obj),
        Korvane::kResultOk);
    auto* message = static_cast<Korvane::Qev::IMessage*>(obj);
    message->setMessageId("ping");
    EXPECT_STREQ(message->getMessageId(), "ping");
    message->release();
    const Korvane::FUID other{0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321};
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(application->createInstance(other.toTUID(), FUnknown::iid.toTUID(), &obj), 1);
    EXPECT_EQ(obj, nullptr);

    Korvane::IHostClasses* classes = context;
    FUnknown* made = nullptr;
    ASSERT_EQ(classes->createInstance(Korvane::Qev::IMessage::iid.toTUID(), &made), 0);
    ASSERT_NE(made, nullptr);
    // The object answered the class identifier as an interface: that interface is what comes out.
    static_cast<Korvane::Qev::IMessage*>(made)->setMessageId("direct");
    EXPECT_STREQ(static_cast<Korvane::Qev::IMessage*>(made)->getMessageId(), "direct");
    made->release();
    made = reinterpret_cast<FUnknown*>(1);
    EXPECT_EQ(classes->createInstance(other.toTUID(), &made), 1);
    EXPECT_EQ(made, nullptr);
}
