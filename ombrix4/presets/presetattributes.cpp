#include "ombrix4/presets/presetattributes.h"

namespace Ombrix {

bool copyDocumentAttributes(IObjectDoc* target, IObjectDoc* source, bool overwrite) {
    ObjectDoc* from = queryObjectDocInterface(source);
    if (!target || !from) return false;
    // A copy, so that copying a document into itself does not change the map being walked.
    const ObjectDoc::AttributeMap attributes = from->getAttributes();
    bool ok = true;
    for (const auto& [name, value] : attributes) {
        if (!overwrite && target->getAttribute(name.c_str())) continue;
        if (!target->setAttribute(name.c_str(), value)) ok = false;
    }
    return ok;
}

} // namespace Ombrix
