// The plug-in view base: attaching, removing, rectangle and neutral answers.
#include "base/plugininterface/processor/cpluginview.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

class CountingView : public CPluginView {
public:
    using CPluginView::CPluginView;
    void onAttached() override {
        ++attached;
        parentAtAttach = getParentWindow();
    }
    void onRemoved() override {
        ++removed;
        parentAtRemove = getParentWindow();
    }
    int attached = 0;
    int removed = 0;
    void* parentAtAttach = nullptr;
    void* parentAtRemove = reinterpret_cast<void*>(1);
};

bool sameRect(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(KitProcPluginView, AttachAndRemoveNotifyEveryTime) {
    CountingView view;
    IPlugView* plug = &view;
    int window = 0;
    // Removing a view that was never attached still succeeds and notifies.
    EXPECT_EQ(plug->removeFromParent(), kResultOk);
    EXPECT_EQ(view.removed, 1);
    EXPECT_EQ(view.parentAtRemove, nullptr);

    EXPECT_EQ(plug->attachToParent(&window, "X11"), kResultOk);
    EXPECT_EQ(view.attached, 1);
    EXPECT_EQ(view.parentAtAttach, &window);
    EXPECT_TRUE(view.isAttached());
    EXPECT_EQ(plug->attachToParent(&window, "X11"), kResultOk); // a second attach is not refused
    EXPECT_EQ(view.attached, 2);

    EXPECT_EQ(plug->removeFromParent(), kResultOk);
    EXPECT_EQ(view.removed, 2);
    EXPECT_FALSE(view.isAttached());
}

TEST(KitProcPluginView, RectangleRules) {
    CPluginView empty;
    ViewRect out{1, 2, 3, 4};
    ASSERT_EQ(empty.getViewRect(&out), kResultOk);
    EXPECT_TRUE(sameRect(out, ViewRect{0, 0, 0, 0}));
    EXPECT_EQ(empty.getViewRect(nullptr), E_INVALIDARG);

    const ViewRect initial{10, 20, 410, 320};
    CPluginView view(&initial);
    ASSERT_EQ(view.getViewRect(&out), kResultOk);
    EXPECT_TRUE(sameRect(out, initial));
    EXPECT_EQ(out.getWidth(), 400);
    EXPECT_EQ(out.getHeight(), 300);

    EXPECT_EQ(view.setViewRect(nullptr), kResultOk);
    view.getViewRect(&out);
    EXPECT_TRUE(sameRect(out, initial));

    ViewRect odd{50, 50, -10, 0}; // stored without checks
    EXPECT_EQ(view.setViewRect(&odd), kResultOk);
    view.getViewRect(&out);
    EXPECT_TRUE(sameRect(out, odd));

    ViewRect proposal{0, 0, 999, 999};
    EXPECT_EQ(view.isResizable(), kResultFalse);
    EXPECT_EQ(view.constrainRect(&proposal), kResultFalse);
    EXPECT_TRUE(sameRect(proposal, ViewRect{0, 0, 999, 999}));
}

TEST(KitProcPluginView, NeutralAnswersAndFrame) {
    CPluginView view;
    IPlugView* plug = &view;
    EXPECT_EQ(plug->supportsPlatformType("X11"), E_NOTIMPL);
    EXPECT_EQ(plug->wheelMoved(1.5f), kResultFalse);
    EXPECT_EQ(plug->keyDown(u'a', 65, 0), kResultFalse);
    EXPECT_EQ(plug->keyUp(u'a', 65, 0), kResultFalse);
    EXPECT_EQ(plug->focusChanged(true), kResultFalse);

    auto* frame = reinterpret_cast<IPlugFrame*>(&view); // any address: the view only keeps it
    EXPECT_EQ(plug->setPlugFrame(frame), kResultOk);
    EXPECT_EQ(view.getPlugFrame(), frame);
    EXPECT_EQ(plug->setPlugFrame(nullptr), kResultOk);
    EXPECT_EQ(view.getPlugFrame(), nullptr);
}

TEST(KitProcPluginView, QueryAndClassName) {
    CPluginView view;
    IPlugView* plug = &view;
    void* obj = nullptr;
    ASSERT_EQ(plug->queryInterface(IPlugView::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, plug);
    plug->release();
    ASSERT_EQ(plug->queryInterface(FUnknown::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<FObject*>(&view));
    plug->release();
    FUID nearly(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B28);
    EXPECT_EQ(plug->queryInterface(nearly.toTUID(), &obj), E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(view.addRef(), 2u);
    view.release();
    EXPECT_STREQ(view.className(), "CPluginView");
    EXPECT_TRUE(view.isTypeOf("FObject"));
}

} // namespace
} // namespace Korvane
