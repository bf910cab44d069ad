// Host context, connection points and text messages of the component base.
#include "base/plugininterface/entry/qevhostcontext.h"
#include "base/plugininterface/interfaces/ihostapplication.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/processor/componentbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Korvane::Qev {
namespace {

FUnknown* hostContext() {
    return static_cast<IHostApplication*>(&QevHostContext::instance());
}

// Records what reaches it: received texts and disconnect calls.
class RecordingComponent : public ComponentBase {
public:
    tresult receiveText(const char8* text) override {
        texts.emplace_back(text);
        return receiveResult;
    }
    tresult disconnect(IConnectionPoint* other) override {
        disconnectArgs.push_back(other);
        return ComponentBase::disconnect(other);
    }

    std::vector<std::string> texts;
    std::vector<IConnectionPoint*> disconnectArgs;
    tresult receiveResult = kResultOk;
};

// A host application whose every creation fails.
class RefusingHost : public FObject, public IHostApplication {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IHostApplication)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)
    tresult getName(String128 name) override {
        name[0] = 0;
        return kResultOk;
    }
    tresult createInstance(const TUID, const TUID, void** obj) override {
        *obj = nullptr;
        return kResultFalse;
    }
};

IConnectionPoint* point(ComponentBase& c) {
    return static_cast<IConnectionPoint*>(&c);
}
IPluginBase* plugin(ComponentBase& c) {
    return static_cast<IPluginBase*>(&c);
}

TEST(KitProcComponentBase, InitializeKeepsFirstContextUntilTerminate) {
    RecordingComponent component;
    FObject first;
    FObject second;
    EXPECT_EQ(component.initialize(&first), kResultOk);
    EXPECT_EQ(component.getHostContext(), &first);
    EXPECT_EQ(component.initialize(&second), kResultFalse);
    EXPECT_EQ(component.getHostContext(), &first);
    // One reference is held while initialised.
    EXPECT_EQ(first.addRef(), 3u);
    first.release();
    EXPECT_EQ(component.terminate(), kResultOk);
    EXPECT_EQ(component.getHostContext(), nullptr);
    EXPECT_EQ(first.addRef(), 2u);
    first.release();
    EXPECT_EQ(component.initialize(&second), kResultOk);
    component.terminate();
}

TEST(KitProcComponentBase, NullContextIsAcceptedAndLeavesNoContext) {
    RecordingComponent component;
    EXPECT_EQ(component.initialize(nullptr), kResultOk);
    EXPECT_EQ(component.getHostContext(), nullptr);
    EXPECT_EQ(component.allocateMessage(), nullptr);
    EXPECT_EQ(component.sendTextMessage("x"), kResultFalse);
}

TEST(KitProcComponentBase, ConnectRefusesNullAndSecondPeer) {
    RecordingComponent a, b, c;
    EXPECT_EQ(a.connect(nullptr), E_INVALIDARG);
    EXPECT_EQ(a.getPeer(), nullptr);
    EXPECT_EQ(a.connect(point(b)), kResultOk);
    EXPECT_EQ(a.connect(point(c)), kResultFalse);
    EXPECT_EQ(a.getPeer(), point(b));
    // Disconnecting anything but the peer keeps the connection.
    EXPECT_EQ(a.disconnect(point(c)), kResultFalse);
    EXPECT_EQ(a.disconnect(nullptr), kResultFalse);
    EXPECT_EQ(a.getPeer(), point(b));
    EXPECT_EQ(a.disconnect(point(b)), kResultOk);
    EXPECT_EQ(a.getPeer(), nullptr);
    EXPECT_EQ(a.disconnect(point(b)), kResultFalse);
}

TEST(KitProcComponentBase, TerminateTellsPeerOnceWithOwnConnectionPart) {
    RecordingComponent a, b;
    ASSERT_EQ(a.connect(point(b)), kResultOk);
    ASSERT_EQ(b.connect(point(a)), kResultOk);
    EXPECT_EQ(a.terminate(), kResultOk);
    ASSERT_EQ(b.disconnectArgs.size(), 1u);
    EXPECT_EQ(b.disconnectArgs[0], point(a));
    EXPECT_EQ(a.getPeer(), nullptr);
    EXPECT_EQ(b.getPeer(), nullptr);
    // The fresh state accepts a new connection.
    EXPECT_EQ(a.connect(point(b)), kResultOk);
    a.terminate();
}

TEST(KitProcComponentBase, TextMessageReachesPeerThroughHostContext) {
    RecordingComponent processor, controller;
    ASSERT_EQ(processor.initialize(hostContext()), kResultOk);
    ASSERT_EQ(controller.initialize(hostContext()), kResultOk);
    ASSERT_EQ(processor.connect(point(controller)), kResultOk);
    ASSERT_EQ(controller.connect(point(processor)), kResultOk);

    EXPECT_EQ(processor.sendTextMessage("hello controller"), kResultOk);
    controller.receiveResult = kResultFalse;
    EXPECT_EQ(controller.sendTextMessage("back"), kResultOk);
    EXPECT_EQ(processor.sendTextMessage("refused"), kResultFalse); // the receiver's answer comes back
    EXPECT_EQ(controller.texts, (std::vector<std::string>{"hello controller", "refused"}));
    EXPECT_EQ(processor.texts, (std::vector<std::string>{"back"}));

    processor.terminate();
    controller.terminate();
    EXPECT_EQ(processor.sendTextMessage("gone"), kResultFalse);
}

TEST(KitProcComponentBase, SendingWithoutPeerOrMessageFails) {
    RecordingComponent component;
    ASSERT_EQ(component.initialize(hostContext()), kResultOk);
    EXPECT_EQ(component.sendTextMessage("nobody"), kResultFalse);
    EXPECT_EQ(component.sendMessage(nullptr), kResultFalse);
    IPtr<IMessage> message(component.allocateMessage(), false);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getMessageId(), nullptr);
    EXPECT_EQ(component.sendMessage(message), kResultFalse);
    component.terminate();
}

TEST(KitProcComponentBase, HostsThatCannotMakeMessagesGiveNone) {
    FObject plain; // no IHostApplication
    RefusingHost refusing;
    for (FUnknown* context :
         {static_cast<FUnknown*>(&plain), static_cast<FUnknown*>(static_cast<IHostApplication*>(&refusing))}) {
        RecordingComponent a, b;
        ASSERT_EQ(a.initialize(context), kResultOk);
        ASSERT_EQ(a.connect(point(b)), kResultOk);
        EXPECT_EQ(a.allocateMessage(), nullptr);
        EXPECT_EQ(a.sendTextMessage("lost"), kResultFalse);
        EXPECT_TRUE(b.texts.empty());
        a.terminate();
    }
}

TEST(KitProcComponentBase, NotifyHandlesOnlyTextMessages) {
    RecordingComponent component;
    ASSERT_EQ(component.initialize(hostContext()), kResultOk);
    EXPECT_EQ(component.notify(nullptr), E_INVALIDARG);

    IPtr<IMessage> message(component.allocateMessage(), false);
    ASSERT_TRUE(message);
    message->getAttributes()->setString("Text", u"abc");
    EXPECT_EQ(component.notify(message), kResultFalse); // no identifier
    message->setMessageId("textmessage");               // compared case-sensitively
    EXPECT_EQ(component.notify(message), kResultFalse);
    message->setMessageId("Other");
    EXPECT_EQ(component.notify(message), kResultFalse);
    EXPECT_TRUE(component.texts.empty());

    message->setMessageId("TextMessage");
    EXPECT_EQ(component.notify(message), kResultOk);
    ASSERT_EQ(component.texts.size(), 1u);
    EXPECT_EQ(component.texts[0], "abc");
    component.terminate();
}

TEST(KitProcComponentBase, LongTextArrivesCutAndNonAsciiThroughCodePage) {
    RecordingComponent component;
    ASSERT_EQ(component.initialize(hostContext()), kResultOk);
    IPtr<IMessage> message(component.allocateMessage(), false);
    ASSERT_TRUE(message);
    message->setMessageId("TextMessage");

    std::u16string longText;
    for (int i = 0; i < 200; ++i)
        longText.push_back(static_cast<char16>(u'a' + i % 26));
    message->getAttributes()->setString("Text", longText.c_str());
    ASSERT_EQ(component.notify(message), kResultOk);
    // The attribute list is asked with a size of 256 bytes: 127 characters and the terminator.
    ASSERT_EQ(component.texts.size(), 1u);
    EXPECT_EQ(component.texts[0].size(), 127u);
    EXPECT_EQ(component.texts[0], std::string(longText.begin(), longText.begin() + 127));

    message->getAttributes()->setString("Text", u"caf\u00E9 \u20AC");
    ASSERT_EQ(component.notify(message), kResultOk);
    EXPECT_EQ(component.texts[1], "caf\xE9 \x80"); // Windows-1252
    component.terminate();
}

TEST(KitProcComponentBase, TextBufferReusedBetweenSendsCarriesCurrentText) {
    RecordingComponent a, b;
    ASSERT_EQ(a.initialize(hostContext()), kResultOk);
    ASSERT_EQ(a.connect(point(b)), kResultOk);
    char8 buffer[16] = "first";
    EXPECT_EQ(a.sendTextMessage(buffer), kResultOk);
    std::strcpy(buffer, "second");
    EXPECT_EQ(a.sendTextMessage(buffer), kResultOk);
    EXPECT_EQ(b.texts, (std::vector<std::string>{"first", "second"}));
    a.terminate();
}

TEST(KitProcComponentBase, QueriesAnswerBothPartsAndFallBackToFObject) {
    RecordingComponent component;
    struct Case {
        const FUID& iid;
        void* expected;
    };
    const Case cases[] = {
        {IPluginBase::iid, plugin(component)},
        {IConnectionPoint::iid, point(component)},
        {FUnknown::iid, static_cast<FObject*>(&component)},
        {IDependent::iid, static_cast<FObject*>(&component)},
    };
    for (FUnknown* through : {static_cast<FUnknown*>(plugin(component)), static_cast<FUnknown*>(point(component))}) {
        for (const Case& c : cases) {
            void* obj = nullptr;
            ASSERT_EQ(through->queryInterface(c.iid.toTUID(), &obj), kResultOk);
            EXPECT_EQ(obj, c.expected);
            through->release();
        }
        // One byte off a known identifier is no interface.
        FUID nearly(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D0);
        void* obj = &component;
        EXPECT_EQ(through->queryInterface(nearly.toTUID(), &obj), E_NOINTERFACE);
        EXPECT_EQ(obj, nullptr);
    }
    EXPECT_EQ(component.addRef(), 2u); // every query's reference was given back
    component.release();
    EXPECT_STREQ(component.className(), "ComponentBase");
    EXPECT_TRUE(component.isTypeOf("FObject"));
    EXPECT_FALSE(component.isTypeOf("FObject", false));
}

TEST(KitProcComponentBase, DestructionDropsReferencesStillHeld) {
    auto* context = new FObject;
    auto* peer = new RecordingComponent;
    {
        RecordingComponent component;
        component.initialize(context);
        component.connect(point(*peer));
    }
    EXPECT_EQ(context->release(), 0u);
    EXPECT_EQ(peer->release(), 0u);
}

} // namespace
} // namespace Korvane::Qev
