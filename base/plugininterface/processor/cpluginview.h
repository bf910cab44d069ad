// The kit's base for plug-in editor views: keeps the view rectangle, the parent window and the frame,
// and answers everything else neutrally.
#pragma once

#include "base/core/object/fobject.h"
#include "base/plugininterface/interfaces/iplugview.h"

namespace Korvane {

class CPluginView : public FObject, public IPlugView {
public:
    KR_DECLARE_CLASS(CPluginView, FObject)

    // A view of the given rectangle, or of 0, 0, 0, 0 without one.
    explicit CPluginView(const ViewRect* rect = nullptr);
    // Releases nothing: the frame is not owned, the parent window belongs to the host.
    ~CPluginView() override;

    // IPlugView, then FObject's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    // IPlugView.
    tresult supportsPlatformType(const char8* type) override;
    // Stores the parent window and calls onAttached; a second attach is not refused.
    tresult attachToParent(void* parent, const char8* type) override;
    // Clears the parent window and calls onRemoved, attached or not.
    tresult removeFromParent() override;
    tresult wheelMoved(float distance) override;
    tresult keyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult keyUp(char16 key, int16 keyCode, int16 modifiers) override;
    // E_INVALIDARG for a null output.
    tresult getViewRect(ViewRect* rect) override;
    // Stores the rectangle as given; null keeps the old one.
    tresult setViewRect(ViewRect* newSize) override;
    tresult focusChanged(bool state) override;
    // Keeps the pointer without a reference.
    tresult setPlugFrame(IPlugFrame* frame) override;
    // The base view is not resizable.
    tresult isResizable() override;
    tresult constrainRect(ViewRect* rect) override;

    // Told after the view was attached to, or removed from, its parent window. Empty here.
    virtual void onAttached();
    virtual void onRemoved();

    const ViewRect& getRect() const { return rect; }
    void* getParentWindow() const { return parentWindow; }
    IPlugFrame* getPlugFrame() const { return plugFrame; }
    bool isAttached() const { return parentWindow != nullptr; }

protected:
    ViewRect rect{0, 0, 0, 0};
    void* parentWindow = nullptr;
    IPlugFrame* plugFrame = nullptr;
};

} // namespace Korvane
