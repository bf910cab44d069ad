#include "base/ui/skin/skinelement.h"

#include <atomic>
#include <cstring>

namespace Korvane {

namespace {
std::atomic<bool> validityCheck{false};
std::atomic<int32> skinOptions{0};
} // namespace

SkinElement::SkinElement(int32 kind) : kind(kind) {}

SkinElement::~SkinElement() = default;

SkinElement* SkinElement::create(int32 kind) {
    if (kind < 0 || kind >= kKindCount) return nullptr;
    // Font resources, shapes, areas, brushes and pens have no element of their own.
    switch (kind) {
    case 16:
    case 18:
    case 19:
    case 24:
    case 25:
        return nullptr;
    case kComment:
        return new SkinCommentElement("");
    default:
        return new SkinElement(kind);
    }
}

void SkinElement::addChild(SkinElement* child) {
    if (child) children.emplace_back(child);
}

SkinElement* SkinElement::getChild(int32 index) const {
    if (index < 0 || index >= countChildren()) return nullptr;
    return children[static_cast<size_t>(index)].get();
}

bool SkinElement::isValid() const {
    return true;
}

void SkinElement::appendText(const char8* more, int32 length) {
    if (more && length > 0) text.append(more, static_cast<size_t>(length));
}

void SkinElement::setAttribute(const char8* name, const char8* value) {
    if (!name) return;
    for (auto& entry : attributes)
        if (entry.first == name) {
            entry.second = value ? value : "";
            return;
        }
    attributes.emplace_back(name, value ? value : "");
}

const char8* SkinElement::getAttribute(const char8* name) const {
    if (!name) return nullptr;
    for (const auto& entry : attributes)
        if (entry.first == name) return entry.second.c_str();
    return nullptr;
}

SkinCommentElement::SkinCommentElement(const char8* text) : SkinElement(kComment) {
    append(text);
}

void SkinCommentElement::append(const char8* more) {
    if (more) appendText(more, static_cast<int32>(std::strlen(more)));
}

bool skinValidityCheck() {
    return validityCheck.load();
}

void setSkinValidityCheck(bool state) {
    validityCheck.store(state);
}

int32 getSkinOptions() {
    return skinOptions.load();
}

void setSkinOptions(int32 options) {
    skinOptions.store(options);
}

} // namespace Korvane
