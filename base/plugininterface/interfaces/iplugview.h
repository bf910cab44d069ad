// The editor view a plug-in shows inside a host window.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IPlugFrame;

// A view rectangle in pixels of the parent window.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};

// The plug-in's editor view. The host attaches it to a native parent window, passes size changes,
// keys and wheel movements, and gives it a frame through which the view asks for a new size.
// The slot order is shared with modules built apart and must not change.
class IPlugView : public FUnknown {
public:
    static constexpr FUID iid{0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29};

    virtual tresult supportsPlatformType(const char8* type) = 0;
    virtual tresult attachToParent(void* parent, const char8* type) = 0;
    virtual tresult removeFromParent() = 0;
    virtual tresult wheelMoved(float distance) = 0;
    virtual tresult keyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult keyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getViewRect(ViewRect* rect) = 0;
    virtual tresult setViewRect(ViewRect* newSize) = 0;
    virtual tresult focusChanged(bool state) = 0;
    virtual tresult setPlugFrame(IPlugFrame* frame) = 0;
    virtual tresult isResizable() = 0;
    // Adjusts a proposed rectangle to what the view accepts.
    virtual tresult constrainRect(ViewRect* rect) = 0;

protected:
    ~IPlugView() = default;
};

} // namespace Korvane
