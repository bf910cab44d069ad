// The edit controller: parameters published to the host, conversions, and edits reported to the host's
// component handler; the editor view's ties to its controller.
#include "base/core/object/iptr.h"
#include "base/plugininterface/controller/editcontroller.h"
#include "base/plugininterface/controller/editorview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane::Qev {
namespace {

// A host's component handler that records every call; with second set it also offers the second
// handler interface.
class FakeHandler : public FObject, public IComponentHandler, public IComponentHandler2 {
public:
    explicit FakeHandler(bool second) : second(second) {}

    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IComponentHandler)
        if (second) {
            KR_QUERY_INTERFACE(iid, obj, IComponentHandler2)
        }
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    tresult beginEdit(ParamID id) override {
        calls.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue value) override {
        calls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
        return kResultOk;
    }
    tresult endEdit(ParamID id) override {
        calls.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult restartComponent(int32) override { return kResultOk; }
    tresult setDirty(bool state) override {
        calls.push_back(state ? "dirty" : "clean");
        return kResultOk;
    }
    tresult requestOpenEditor(const char8* name) override {
        calls.push_back(std::string("open ") + name);
        return kResultFalse;
    }
    tresult startGroupEdit() override {
        calls.push_back("group start");
        return kResultOk;
    }
    tresult finishGroupEdit() override {
        calls.push_back("group finish");
        return kResultOk;
    }

    // The reference count as it stands (without counting the probe itself).
    uint32 count() {
        addRef();
        return release();
    }

    bool second;
    std::vector<std::string> calls;
};

// A controller with three parameters of different kinds, added as a subclass does in initialize.
class TestController : public EditController {
public:
    tresult initialize(FUnknown* context) override {
        const tresult result = EditController::initialize(context);
        if (result != kResultOk) return result;
        parameters.addParameter(u"Power", nullptr, 1, 0., ParameterInfo::kCanAutomate, 1);
        parameters.addParameter(new RangeParameter(u"Freq", 2, u"Hz", 20., 220., 120.));
        auto* list = new StringListParameter(u"Wave", 3);
        list->appendString(u"Sine");
        list->appendString(u"Saw");
        parameters.addParameter(list);
        return kResultOk;
    }

    void editorDestroyed(IPlugView* editor) override {
        events.push_back("destroyed");
        lastEditor = editor;
        // Still alive here: the view has not let go of its reference yet.
        addRef();
        countAtDestroy = release();
    }
    void editorAttached(IPlugView*) override { events.push_back("attached"); }
    void editorRemoved(IPlugView*) override { events.push_back("removed"); }

    std::vector<std::string> events;
    IPlugView* lastEditor = nullptr;
    uint32 countAtDestroy = 0;
};

TEST(KitCtrlEditController, PublishesParameters) {
    IPtr<TestController> controller(new TestController, false);
    EXPECT_EQ(controller->getParameterCount(), 0);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    ASSERT_EQ(controller->getParameterCount(), 3);

    ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(info.id, 2u);
    EXPECT_EQ(std::u16string(info.title), u"Freq");
    EXPECT_EQ(std::u16string(info.units), u"Hz");
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
    EXPECT_EQ(controller->getParameterInfo(3, info), kResultFalse);
    EXPECT_EQ(controller->getParameterInfo(-1, info), kResultFalse);
    ASSERT_EQ(controller->getParameterInfoByTag(3, info), kResultOk);
    EXPECT_EQ(std::u16string(info.title), u"Wave");
    EXPECT_EQ(info.stepCount, 1);
    EXPECT_EQ(controller->getParameterInfoByTag(99, info), kResultFalse);
    EXPECT_EQ(controller->getParameterObject(2), controller->getParameterObject(2));
    EXPECT_EQ(controller->getParameterObject(99), nullptr);
    controller->terminate();
}

TEST(KitCtrlEditController, ConvertsValues) {
    IPtr<TestController> controller(new TestController, false);
    controller->initialize(nullptr);
    IEditController* host = controller.get();

    String128 text{};
    struct Case {
        ParamID id;
        ParamValue normalized;
        const char16* text;
        ParamValue plain;
        bool readsBack; // whether the text reads back to the same plain value
    };
    const Case cases[] = {{1, 0.75, u"On", 0.75, false},
                          {2, 0.5, u"120.0000", 120., true},
                          {3, 1.0, u"Saw", 1., true},
                          {3, 0.2, u"Sine", 0., true}};
    for (const Case& c : cases) {
        ASSERT_EQ(host->getParamStringByValue(c.id, c.normalized, text), kResultOk);
        EXPECT_EQ(std::u16string(text), c.text);
        EXPECT_DOUBLE_EQ(host->normalizedParamToPlain(c.id, c.normalized), c.plain);
        ParamValue back = -1.;
        const tresult read = host->getParamValueByString(c.id, text, back);
        EXPECT_EQ(read == kResultOk, c.readsBack) << c.id;
        if (c.readsBack) {
            EXPECT_DOUBLE_EQ(host->normalizedParamToPlain(c.id, back), c.plain);
        }
    }
    EXPECT_DOUBLE_EQ(host->plainParamToNormalized(2, 70.), 0.25);

    // Identifiers without a parameter.
    EXPECT_EQ(host->getParamStringByValue(42, 0.5, text), kResultFalse);
    ParamValue value = 0.;
    char16 saw[] = u"Saw";
    char16 nothing[] = u"Triangle";
    EXPECT_EQ(host->getParamValueByString(42, saw, value), kResultFalse);
    EXPECT_EQ(host->getParamValueByString(3, nothing, value), kResultFalse);
    EXPECT_EQ(host->normalizedParamToPlain(42, 0.3), 0.3);
    EXPECT_EQ(host->plainParamToNormalized(42, 7.), 7.);
    EXPECT_EQ(host->getParamNormalized(42), 0.0);
    EXPECT_EQ(host->setParamNormalized(42, 0.5), kResultFalse);

    EXPECT_EQ(host->setParamNormalized(2, 0.25), kResultOk);
    EXPECT_EQ(host->getParamNormalized(2), 0.25);
    EXPECT_EQ(host->setParamNormalized(2, 0.25), kResultOk); // unchanged still answers ok
    EXPECT_EQ(host->setParamNormalized(2, 7.), kResultOk);
    EXPECT_EQ(host->getParamNormalized(2), 1.0);
    controller->terminate();
}

TEST(KitCtrlEditController, ReportsEditsToTheHandler) {
    IPtr<TestController> controller(new TestController, false);
    controller->initialize(nullptr);
    EXPECT_EQ(controller->beginEdit(1), kResultFalse); // no handler yet
    EXPECT_EQ(controller->startGroupEdit(), kNotImplemented);

    IPtr<FakeHandler> handler(new FakeHandler(true), false);
    EXPECT_EQ(controller->setComponentHandler(handler), kResultOk);
    EXPECT_EQ(handler->count(), 3u); // both handler interfaces hold a reference
    EXPECT_EQ(controller->setComponentHandler(handler), kResultOk);
    EXPECT_EQ(handler->count(), 3u); // the same handler again changes nothing
    EXPECT_EQ(controller->getComponentHandler(), static_cast<IComponentHandler*>(handler.get()));

    EXPECT_EQ(controller->startGroupEdit(), kResultOk);
    EXPECT_EQ(controller->beginEdit(2), kResultOk);
    EXPECT_EQ(controller->performEdit(2, 0.5), kResultOk);
    EXPECT_EQ(controller->endEdit(2), kResultOk);
    EXPECT_EQ(controller->finishGroupEdit(), kResultOk);
    EXPECT_EQ(controller->setDirty(true), kResultOk);
    EXPECT_EQ(controller->requestOpenEditor("editor"), kResultFalse);
    const std::vector<std::string> expected = {"group start",  "begin 2", "perform 2 0.500000", "end 2",
                                               "group finish", "dirty",   "open editor"};
    EXPECT_EQ(handler->calls, expected);

    EXPECT_EQ(controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(handler->count(), 1u);
    EXPECT_EQ(controller->endEdit(2), kResultFalse);
    controller->terminate();
}

TEST(KitCtrlEditController, HandlerWithoutSecondInterface) {
    IPtr<TestController> controller(new TestController, false);
    IPtr<FakeHandler> handler(new FakeHandler(false), false);
    controller->setComponentHandler(handler);
    EXPECT_EQ(handler->count(), 2u);
    EXPECT_EQ(controller->startGroupEdit(), kNotImplemented);
    EXPECT_EQ(controller->finishGroupEdit(), kNotImplemented);
    EXPECT_EQ(controller->setDirty(true), kNotImplemented);
    EXPECT_EQ(controller->beginEdit(5), kResultOk);
    EXPECT_EQ(handler->calls, std::vector<std::string>{"begin 5"});
    controller->terminate();
    EXPECT_EQ(handler->count(), 1u);
}

TEST(KitCtrlEditController, TerminateClearsParametersAndHandlers) {
    IPtr<TestController> controller(new TestController, false);
    IPtr<FakeHandler> handler(new FakeHandler(true), false);
    FObject context;
    ASSERT_EQ(controller->initialize(&context), kResultOk);
    controller->setComponentHandler(handler);
    IPluginBase* asEditController = static_cast<IEditController*>(controller.get());
    EXPECT_EQ(asEditController->terminate(), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 0);
    ParameterInfo info{};
    EXPECT_EQ(controller->getParameterInfo(0, info), kResultFalse);
    EXPECT_EQ(controller->getComponentHandler(), nullptr);
    EXPECT_EQ(handler->count(), 1u);
    EXPECT_EQ(controller->getHostContext(), nullptr);
    // It may be initialized again.
    EXPECT_EQ(static_cast<IEditController*>(controller.get())->initialize(&context), kResultOk);
    EXPECT_EQ(controller->getParameterCount(), 3);
    controller->terminate();
}

TEST(KitCtrlEditController, QueriesAndBaseAnswers) {
    IPtr<TestController> controller(new TestController, false);
    struct Case {
        FUID iid;
        bool found;
    };
    const Case cases[] = {{IEditController::iid, true},
                          {IEditController2::iid, true},
                          {IPluginBase::iid, true},
                          {FUnknown::iid, true},
                          {IComponentHandler::iid, false}};
    for (const Case& c : cases) {
        void* answer = reinterpret_cast<void*>(1);
        const tresult result = controller->queryInterface(c.iid.toTUID(), &answer);
        EXPECT_EQ(result == kResultOk, c.found);
        if (c.found) {
            EXPECT_NE(answer, nullptr);
            static_cast<FUnknown*>(answer)->release();
        } else {
            EXPECT_EQ(answer, nullptr);
        }
    }
    // A query through the controller interface answers like the object.
    void* answer = nullptr;
    IEditController* host = controller.get();
    ASSERT_EQ(host->queryInterface(IEditController2::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<IEditController2*>(controller.get()));
    static_cast<IEditController2*>(answer)->release();

    EXPECT_STREQ(controller->className(), "EditController");
    EXPECT_TRUE(controller->isTypeOf("ComponentBase"));
    EXPECT_EQ(host->setState(nullptr), kNotImplemented);
    EXPECT_EQ(host->getState(nullptr), kNotImplemented);
    EXPECT_EQ(host->setComponentState(nullptr), kNotImplemented);
    EXPECT_EQ(host->createView("editor"), nullptr);
    EXPECT_EQ(controller->openHelp(false), kResultFalse);
    EXPECT_EQ(controller->openAboutBox(true), kResultFalse);
}

TEST(KitCtrlEditController, KnobModeIsSharedByAllControllers) {
    IPtr<TestController> first(new TestController, false);
    IPtr<TestController> second(new TestController, false);
    EXPECT_EQ(first->setKnobMode(2), kResultOk);
    EXPECT_EQ(EditController::getHostKnobMode(), 2);
    EXPECT_EQ(second->setKnobMode(1), kResultOk);
    EXPECT_EQ(EditController::getHostKnobMode(), 1);
}

TEST(KitCtrlEditorView, KeepsItsControllerAndTellsIt) {
    auto* controller = new TestController;
    ViewRect size{0, 0, 300, 200};
    auto* view = new EditorView(controller, &size);
    EXPECT_EQ(view->getController(), controller);
    controller->addRef();
    EXPECT_EQ(controller->release(), 2u);
    EXPECT_STREQ(view->className(), "CPluginView");
    ViewRect rect{};
    ASSERT_EQ(view->getViewRect(&rect), kResultOk);
    EXPECT_EQ(rect.right, 300);

    int parent = 0;
    view->attachToParent(&parent, "X11EmbedWindowID");
    view->removeFromParent();
    controller->addRef(); // the test watches the controller past the view
    IPlugView* const viewInterface = view;
    view->release();
    EXPECT_EQ(controller->events, (std::vector<std::string>{"attached", "removed", "destroyed"}));
    EXPECT_EQ(controller->lastEditor, viewInterface);
    EXPECT_EQ(controller->countAtDestroy, 3u); // the view still held its reference then
    EXPECT_EQ(controller->release(), 1u);
    controller->release();

    EditorView orphan(nullptr);
    orphan.attachToParent(&parent, "X11EmbedWindowID");
    EXPECT_EQ(orphan.getController(), nullptr);
}

} // namespace
} // namespace Korvane::Qev
