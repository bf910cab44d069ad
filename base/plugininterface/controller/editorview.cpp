#include "base/plugininterface/controller/editorview.h"

#include "base/plugininterface/controller/editcontroller.h"

namespace Korvane::Qev {

EditorView::EditorView(EditController* owner, const ViewRect* size) : CPluginView(size), controller(owner) {
    if (controller) controller->addRef();
}

EditorView::~EditorView() {
    if (controller) {
        controller->editorDestroyed(this);
        controller->release();
        controller = nullptr;
    }
}

void EditorView::onAttached() {
    if (controller) controller->editorAttached(this);
}

void EditorView::onRemoved() {
    if (controller) controller->editorRemoved(this);
}

} // namespace Korvane::Qev
