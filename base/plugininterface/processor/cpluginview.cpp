#include "base/plugininterface/processor/cpluginview.h"

namespace Korvane {

CPluginView::CPluginView(const ViewRect* initialRect) {
    if (initialRect) rect = *initialRect;
}

CPluginView::~CPluginView() = default;

tresult CPluginView::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IPlugView)
    return FObject::queryInterface(iid, obj);
}

tresult CPluginView::supportsPlatformType(const char8*) {
    return E_NOTIMPL;
}

tresult CPluginView::attachToParent(void* parent, const char8*) {
    parentWindow = parent;
    onAttached();
    return kResultOk;
}

tresult CPluginView::removeFromParent() {
    parentWindow = nullptr;
    onRemoved();
    return kResultOk;
}

tresult CPluginView::wheelMoved(float) {
    return kResultFalse;
}
tresult CPluginView::keyDown(char16, int16, int16) {
    return kResultFalse;
}
tresult CPluginView::keyUp(char16, int16, int16) {
    return kResultFalse;
}

tresult CPluginView::getViewRect(ViewRect* out) {
    if (!out) return E_INVALIDARG;
    *out = rect;
    return kResultOk;
}

tresult CPluginView::setViewRect(ViewRect* newSize) {
    if (newSize) rect = *newSize;
    return kResultOk;
}

tresult CPluginView::focusChanged(bool) {
    return kResultFalse;
}

tresult CPluginView::setPlugFrame(IPlugFrame* frame) {
    plugFrame = frame;
    return kResultOk;
}

tresult CPluginView::isResizable() {
    return kResultFalse;
}
tresult CPluginView::constrainRect(ViewRect*) {
    return kResultFalse;
}

void CPluginView::onAttached() {}
void CPluginView::onRemoved() {}

} // namespace Korvane
