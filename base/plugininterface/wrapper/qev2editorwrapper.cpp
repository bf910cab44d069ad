#include "base/plugininterface/wrapper/qev2editorwrapper.h"

namespace Korvane::Qev {

using namespace Qev2;

Qev2EditorWrapper::Qev2EditorWrapper(AudioEffect* effect, IEditController* controller)
    : AEffEditor(effect), controller(controller) {
    if (controller) controller->addRef();
}

Qev2EditorWrapper::~Qev2EditorWrapper() {
    if (view) Qev2EditorWrapper::close();
    if (controller) controller->release();
}

tresult Qev2EditorWrapper::queryInterface(const TUID iid, void** obj) {
    if (!obj) return E_INVALIDARG;
    const FUID asked(iid);
    if (asked == FUnknown::iid || asked == IPlugFrame::iid) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

void Qev2EditorWrapper::ensureView() {
    if (view || !controller) return;
    view = controller->createView("editor");
    if (view) view->setPlugFrame(this);
}

bool Qev2EditorWrapper::rect(EditorRect** out) {
    if (!out) return false;
    *out = nullptr;
    ensureView();
    if (!view) return false;
    ViewRect size{0, 0, 0, 0};
    if (view->getViewRect(&size) != kResultOk) return false;
    editorRect.top = static_cast<int16>(size.top);
    editorRect.left = static_cast<int16>(size.left);
    editorRect.bottom = static_cast<int16>(size.bottom);
    editorRect.right = static_cast<int16>(size.right);
    if (editorRect.bottom > editorRect.top && editorRect.right > editorRect.left) {
        *out = &editorRect;
        return true;
    }
    return false;
}

bool Qev2EditorWrapper::open(void* window) {
    systemWindow = window;
    ensureView();
    return view && view->attachToParent(window, "HWND") == kResultOk;
}

void Qev2EditorWrapper::close() {
    if (view) {
        view->setPlugFrame(nullptr);
        view->removeFromParent();
        view->release();
        view = nullptr;
    }
    systemWindow = nullptr;
}

char16 Qev2EditorWrapper::keyCharacter(const KeyRecord& key) {
    if (key.keyCode >= 128) return static_cast<char16>(key.keyCode - 80);
    if (key.keyCode == 7) return u' ';
    return 0;
}

bool Qev2EditorWrapper::keyDown(KeyRecord& key) {
    return view && view->keyDown(keyCharacter(key), key.keyCode, key.modifiers) == kResultOk;
}

bool Qev2EditorWrapper::keyUp(KeyRecord& key) {
    return view && view->keyUp(keyCharacter(key), key.keyCode, key.modifiers) == kResultOk;
}

bool Qev2EditorWrapper::wheel(float distance) {
    return view && view->wheelMoved(distance) == kResultOk;
}

bool Qev2EditorWrapper::knobMode(int32 mode) {
    void* object = nullptr;
    if (!controller || controller->queryInterface(IEditController2::iid.toTUID(), &object) != kResultOk || !object)
        return false;
    auto* controller2 = static_cast<IEditController2*>(object);
    const bool accepted = mode >= 0 && mode <= 2 && controller2->setKnobMode(mode) == kResultOk;
    controller2->release();
    return accepted;
}

tresult Qev2EditorWrapper::resizeView(IPlugView* resized, ViewRect* newSize) {
    if (!resized || !newSize) return kResultFalse;
    auto* effectX = dynamic_cast<AudioEffectX*>(effectObject);
    if (effectX && effectX->resizeWindow(newSize->right - newSize->left, newSize->bottom - newSize->top))
        return resized->setViewRect(newSize);
    return kResultFalse;
}

} // namespace Korvane::Qev
