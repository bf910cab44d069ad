// The kit's host context: its interfaces, its name, its messages and its place in the service context.
#include "base/core/object/iptr.h"
#include "base/platform/services/defaultservicecontext.h"
#include "base/plugininterface/entry/qevhostcontext.h"
#include "base/plugininterface/interfaces/imessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {
String nameFromApplication() {
    return String(u"Quillet Standalone");
}
String longName() {
    return String(std::u16string(200, u'x').c_str());
}

IHostApplication* hostApplication() {
    return &QevHostContext::instance();
}
} // namespace

TEST(KitHostContext, AnswersOnlyItsTwoInterfaces) {
    QevHostContext& context = QevHostContext::instance();
    void* obj = nullptr;
    ASSERT_EQ(context.queryInterface(IHostApplication::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IHostApplication*>(&context));
    ASSERT_EQ(static_cast<IHostApplication*>(obj)->queryInterface(IHostVersionPrivate::iid.toTUID(), &obj), kResultOk);
    auto* version = static_cast<IHostVersionPrivate*>(obj);
    EXPECT_EQ(version, static_cast<IHostVersionPrivate*>(&context));
    EXPECT_EQ(version->getVersion(), 6);
    for (const FUID* other : {&FUnknown::iid, &FObject::iid, &IDependent::iid, &IMessage::iid}) {
        obj = &context;
        EXPECT_EQ(version->queryInterface(other->toTUID(), &obj), E_NOINTERFACE);
        EXPECT_EQ(obj, nullptr);
    }
    // Reference counting does nothing, through every part.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(context.release(), 1u);
        EXPECT_EQ(version->release(), 1u);
        EXPECT_EQ(hostApplication()->release(), 1u);
        EXPECT_EQ(hostApplication()->addRef(), 1u);
    }
}

TEST(KitHostContext, NameComesFromTheApplicationAndIsCut) {
    String128 name;
    QevHostContext::setApplicationNameFunction(nullptr);
    std::fill(std::begin(name), std::end(name), u'#');
    EXPECT_EQ(hostApplication()->getName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"");

    QevHostContext::setApplicationNameFunction(&nameFromApplication);
    EXPECT_EQ(hostApplication()->getName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"Quillet Standalone");

    QevHostContext::setApplicationNameFunction(&longName);
    EXPECT_EQ(hostApplication()->getName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), std::u16string(127, u'x'));
    QevHostContext::setApplicationNameFunction(nullptr);
}

TEST(KitHostContext, CreatesMessagesOnly) {
    void* obj = nullptr;
    ASSERT_EQ(hostApplication()->createInstance(IMessage::iid.toTUID(), IMessage::iid.toTUID(), &obj), kResultOk);
    IPtr<IMessage> message(static_cast<IMessage*>(obj), false);
    EXPECT_EQ(message->getMessageId(), nullptr); // no identifier until one is set
    message->setMessageId("ping");
    EXPECT_STREQ(message->getMessageId(), "ping");

    // Another interface of the message: the message's own answer.
    obj = &obj;
    EXPECT_EQ(hostApplication()->createInstance(IMessage::iid.toTUID(), IAttributeList::iid.toTUID(), &obj),
              E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    // Any other class: refused, output untouched.
    obj = &obj;
    EXPECT_EQ(hostApplication()->createInstance(IAttributeList::iid.toTUID(), IAttributeList::iid.toTUID(), &obj),
              kResultFalse);
    EXPECT_EQ(obj, &obj);
}

TEST(KitHostContext, StartupPlacesItInTheDefaultServiceContext) {
    QevHostContext::placeInServiceContext(); // what the "QevHostContext" start-up procedure does
    FUnknown* services = getDefaultServiceContext();
    void* obj = nullptr;
    ASSERT_EQ(services->queryInterface(IHostApplication::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, hostApplication());
    ASSERT_EQ(services->queryInterface(IHostVersionPrivate::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(static_cast<IHostVersionPrivate*>(obj)->getVersion(), 6);
    obj = &obj;
    EXPECT_EQ(services->queryInterface(IMessage::iid.toTUID(), &obj), E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    removeFromDefaultServiceContext(hostApplication());
    EXPECT_EQ(services->queryInterface(IHostApplication::iid.toTUID(), &obj), E_NOINTERFACE);
}
