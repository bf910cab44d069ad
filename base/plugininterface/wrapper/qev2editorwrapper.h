// The editor of the version-2 wrapper as the older host sees it: shows the controller's "editor" view
// in the host's native window, reports its size as the older editor rectangle, forwards keys, wheel and
// knob mode, and lets the view ask the host for a new window size.
#pragma once

#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/wrapper/qev2effect.h"
#include "base/plugininterface/wrapper/wrapperinterfaces.h"

namespace Korvane::Qev {

class Qev2EditorWrapper : public Qev2::AEffEditor, public IPlugFrame {
public:
    // Keeps a reference to the controller for the editor's lifetime; the view is made when first needed.
    Qev2EditorWrapper(Qev2::AudioEffect* effect, IEditController* controller);
    ~Qev2EditorWrapper() override;

    // FUnknown of the frame: FUnknown and IPlugFrame; no reference counting (the effect owns the editor).
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // IPlugFrame: asks the host for the new window size, then gives it to the view.
    tresult resizeView(IPlugView* view, ViewRect* newSize) override;

    // AEffEditor.
    bool rect(Qev2::EditorRect** out) override;
    bool open(void* window) override;
    void close() override;
    bool isOpen() override { return systemWindow != nullptr; }
    void poll() override {}
    bool keyDown(Qev2::KeyRecord& key) override;
    bool keyUp(Qev2::KeyRecord& key) override;
    bool wheel(float distance) override;
    bool knobMode(int32 mode) override;

    IPlugView* getView() const { return view; }

private:
    // Creates the view on first need and sets this editor as its frame.
    void ensureView();
    static char16 keyCharacter(const Qev2::KeyRecord& key);

    IEditController* controller;
    IPlugView* view = nullptr;
    Qev2::EditorRect editorRect{};
};

} // namespace Korvane::Qev
