// The version-2 editor wrapper drives a stand-in plug-in view through the older editor opcodes; no
// window system is involved (the "window" is an opaque pointer the view only keeps).
#include "base/plugininterface/controller/editcontroller.h"
#include "base/plugininterface/processor/cpluginview.h"
#include "base/plugininterface/wrapper/qev2editorwrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev;
namespace Q2 = Korvane::Qev2;

namespace {

int32 liveViews = 0;

struct KeySeen {
    char16 key;
    int16 keyCode;
    int16 modifiers;
};

class StandInView : public CPluginView {
public:
    explicit StandInView(const ViewRect& rect) : CPluginView(&rect) { ++liveViews; }
    ~StandInView() override { --liveViews; }
    tresult keyDown(char16 key, int16 keyCode, int16 modifiers) override {
        keys.push_back({key, keyCode, modifiers});
        return kResultOk;
    }
    tresult keyUp(char16, int16, int16) override { return kResultFalse; }
    tresult wheelMoved(float distance) override {
        wheel = distance;
        return kResultOk;
    }
    std::vector<KeySeen> keys;
    float wheel = 0.f;
};

class ViewController : public EditController {
public:
    IPlugView* createView(const char8* name) override {
        if (!name || std::strcmp(name, "editor") != 0 || !makeViews) return nullptr;
        ++created;
        lastView = new StandInView(nextRect);
        return lastView;
    }
    tresult setKnobMode(int32 mode) override {
        knobModes.push_back(mode);
        return kResultOk;
    }
    ViewRect nextRect{0, 0, 800, 600};
    bool makeViews = true;
    int32 created = 0;
    StandInView* lastView = nullptr;
    std::vector<int32> knobModes;
};

bool hostAcceptsResize = true;
std::vector<std::pair<int32, Q2::IntPtr>> resizeRequests;

Q2::IntPtr editorHost(Q2::EffectRecord*, int32 opcode, int32 index, Q2::IntPtr value, void*, float) {
    if (opcode != Q2::hostResizeWindow) return 0;
    resizeRequests.emplace_back(index, value);
    return hostAcceptsResize ? 1 : 0;
}

class HostEffect : public Q2::AudioEffectX {
public:
    HostEffect() : AudioEffectX(&editorHost, 0, 0) {}
    void processFloat(float**, float**, int32) override {}
};

class EditorWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        liveViews = 0;
        hostAcceptsResize = true;
        resizeRequests.clear();
        controller = new ViewController;
        editor = new Qev2EditorWrapper(&effect, controller);
        effect.attachEditor(editor);
        record = effect.effectRecord();
    }
    void TearDown() override {
        effect.attachEditor(nullptr);
        EXPECT_EQ(liveViews, 0);
        controller->release();
    }
    Q2::IntPtr call(int32 opcode, int32 index = 0, Q2::IntPtr value = 0, void* data = nullptr, float opt = 0.f) {
        return record->dispatchFn(record, opcode, index, value, data, opt);
    }

    HostEffect effect;
    ViewController* controller = nullptr;
    Qev2EditorWrapper* editor = nullptr;
    Q2::EffectRecord* record = nullptr;
    int window = 0; // stands for the host's native window
};

} // namespace

TEST_F(EditorWrapperTest, OpensSizesAndClosesTheView) {
    EXPECT_TRUE(record->capabilityFlags & Q2::flagHasEditor);
    Q2::EditorRect* rect = nullptr;
    EXPECT_EQ(call(Q2::opEditorRect, 0, 0, &rect), 1); // the view comes into existence before open
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 600);
    EXPECT_EQ(rect->right, 800);
    EXPECT_EQ(controller->created, 1);

    EXPECT_EQ(call(Q2::opEditorOpen, 0, 0, &window), 1);
    EXPECT_TRUE(editor->isOpen());
    ASSERT_NE(controller->lastView, nullptr);
    EXPECT_EQ(controller->lastView->getParentWindow(), &window);
    EXPECT_EQ(controller->lastView->getPlugFrame(), static_cast<IPlugFrame*>(editor));
    EXPECT_EQ(controller->created, 1);
    call(Q2::opEditorPoll);

    call(Q2::opEditorClose);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getView(), nullptr);
    EXPECT_EQ(liveViews, 0);
    call(Q2::opEditorClose); // harmless
    EXPECT_EQ(call(Q2::opEditorOpen, 0, 0, &window), 1);
    EXPECT_EQ(controller->created, 2); // a new view after closing
    call(Q2::opEditorClose);
}

TEST_F(EditorWrapperTest, EmptyInvertedOrMissingViewsGiveNoRectangle) {
    struct Case {
        ViewRect size;
        bool accepted;
    } cases[] = {{{0, 0, 0, 600}, false},
                 {{0, 0, 800, 0}, false},
                 {{10, 10, 5, 20}, false},
                 {{0, 0, 40000, 600}, false}, // narrowed to 16 bits: negative, so inverted
                 {{0, 0, 32767, 600}, true}};
    for (const Case& c : cases) {
        controller->nextRect = c.size;
        Q2::EditorRect* rect = reinterpret_cast<Q2::EditorRect*>(&window);
        EXPECT_EQ(call(Q2::opEditorRect, 0, 0, &rect), c.accepted ? 1 : 0) << c.size.right;
        EXPECT_EQ(rect != nullptr, c.accepted);
        call(Q2::opEditorClose);
    }
    controller->makeViews = false;
    Q2::EditorRect* rect = nullptr;
    EXPECT_EQ(call(Q2::opEditorRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(call(Q2::opEditorOpen, 0, 0, &window), 0);
    call(Q2::opEditorClose);
}

TEST_F(EditorWrapperTest, KeysWheelAndKnobMode) {
    EXPECT_EQ(call(Q2::opEditorKeyDown, 'a', 7, nullptr, 0.f), 0); // no view yet
    call(Q2::opEditorOpen, 0, 0, &window);
    EXPECT_EQ(call(Q2::opEditorKeyDown, 'a', 7, nullptr, 3.f), 1);
    EXPECT_EQ(call(Q2::opEditorKeyDown, 'a', 130, nullptr, 0.f), 1);
    EXPECT_EQ(call(Q2::opEditorKeyDown, 'a', 65, nullptr, 0.f), 1);
    EXPECT_EQ(call(Q2::opEditorKeyUp, 'a', 65, nullptr, 0.f), 0); // the view refuses
    const std::vector<KeySeen>& keys = controller->lastView->keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, u' ');
    EXPECT_EQ(keys[0].keyCode, 7);
    EXPECT_EQ(keys[0].modifiers, 3);
    EXPECT_EQ(keys[1].key, 50);
    EXPECT_EQ(keys[1].keyCode, 130);
    EXPECT_EQ(keys[2].key, 0);

    EXPECT_TRUE(editor->wheel(2.5f));
    EXPECT_EQ(controller->lastView->wheel, 2.5f);

    EXPECT_EQ(call(Q2::opEditorKnobMode, 0, 3), 0);
    EXPECT_TRUE(controller->knobModes.empty()); // refused without asking the controller
    EXPECT_EQ(call(Q2::opEditorKnobMode, 0, 1), 1);
    ASSERT_EQ(controller->knobModes.size(), 1u);
    EXPECT_EQ(controller->knobModes[0], 1);
    call(Q2::opEditorClose);
}

TEST_F(EditorWrapperTest, ViewResizeGoesThroughTheHost) {
    call(Q2::opEditorOpen, 0, 0, &window);
    StandInView* view = controller->lastView;
    ViewRect bigger{0, 0, 1024, 768};
    EXPECT_EQ(editor->resizeView(view, &bigger), kResultOk);
    ASSERT_EQ(resizeRequests.size(), 1u);
    EXPECT_EQ(resizeRequests[0].first, 1024);
    EXPECT_EQ(resizeRequests[0].second, 768);
    ViewRect now{};
    view->getViewRect(&now);
    EXPECT_EQ(now.right, 1024);

    hostAcceptsResize = false;
    ViewRect refused{0, 0, 100, 100};
    EXPECT_EQ(editor->resizeView(view, &refused), kResultFalse);
    view->getViewRect(&now);
    EXPECT_EQ(now.right, 1024);
    EXPECT_EQ(editor->resizeView(nullptr, &refused), kResultFalse);
    EXPECT_EQ(editor->resizeView(view, nullptr), kResultFalse);

    void* frame = nullptr;
    EXPECT_EQ(editor->queryInterface(IPlugFrame::iid.toTUID(), &frame), kResultOk);
    EXPECT_EQ(frame, static_cast<IPlugFrame*>(editor));
    EXPECT_EQ(editor->queryInterface(IEditController::iid.toTUID(), &frame), kNoInterface);
    EXPECT_EQ(frame, nullptr);
    call(Q2::opEditorClose);
}
