#include "base/ui/skin/uidescription.h"

#include <atomic>

namespace Korvane {

UIDescription::UIDescription() : root(new SkinElement(SkinElement::kSkin)) {}

UIDescription::~UIDescription() = default;

void UIDescription::takeOver(const UIDescription* other) {
    if (other != this) base = other;
}

void UIDescription::finish() {
    finished = true;
}

SkinElement* UIDescription::section(SkinElement*& slot, int32 kind) {
    if (!slot) {
        slot = new SkinElement(kind);
        root->addChild(slot);
    }
    return slot;
}

void UIDescription::addHeaderItem(SkinElement* element) {
    if (element) section(header, SkinElement::kHeader)->addChild(element);
}

void UIDescription::addResource(SkinElement* element) {
    if (element) section(resources, SkinElement::kResources)->addChild(element);
}

void UIDescription::addSchemeItem(SkinElement* element) {
    if (element) section(scheme, SkinElement::kScheme)->addChild(element);
}

void UIDescription::addTemplate(SkinElement* element) {
    if (element) section(templates, SkinElement::kTemplates)->addChild(element);
}

void UIDescription::addScript(SkinElement* element) {
    if (element) section(scripts, SkinElement::kScripts)->addChild(element);
}

void UIDescription::addDefinition(SkinElement* element) {
    if (element) section(definitions, SkinElement::kDefinitions)->addChild(element);
}

void UIDescription::processHeader() {
    headerProcessed = true;
}

namespace {
std::atomic<SkinSchemeRegistry*> schemeRegistry{nullptr};
} // namespace

SkinSchemeRegistry* SkinSchemeRegistry::instance() {
    return schemeRegistry.load();
}

void SkinSchemeRegistry::setInstance(SkinSchemeRegistry* registry) {
    schemeRegistry.store(registry);
}

} // namespace Korvane
