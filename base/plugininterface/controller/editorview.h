// A minimal editor view that belongs to one edit controller and tells it when it is attached, removed
// and destroyed.
#pragma once

#include "base/plugininterface/processor/cpluginview.h"

namespace Korvane::Qev {

class EditController;

// Keeps its controller alive (one reference) for as long as the view exists. Keeps the view base's
// class name.
class EditorView : public CPluginView {
public:
    // A null controller is allowed.
    explicit EditorView(EditController* controller, const ViewRect* size = nullptr);
    // Tells the controller (editorDestroyed) before letting it go.
    ~EditorView() override;
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    void onAttached() override;
    void onRemoved() override;

    EditController* getController() const { return controller; }

protected:
    EditController* controller;
};

} // namespace Korvane::Qev
