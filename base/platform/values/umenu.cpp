#include "base/platform/values/umenu.h"

namespace Korvane {

UMenu::UMenu(const char16* menuName) : name(menuName ? menuName : u"") {}

UMenu::~UMenu() = default;

UMenuItem* UMenu::addItem(const char16* text, int32 tag) {
    auto item = std::make_unique<UMenuItem>();
    item->text.assignFromWide(text ? text : u"");
    item->tag = tag;
    items.push_back(std::move(item));
    return items.back().get();
}

UMenuItem* UMenu::addSubMenu(UMenu* menu) {
    if (!menu) return nullptr;
    auto item = std::make_unique<UMenuItem>();
    item->text.assign(menu->getName());
    item->subMenu.reset(menu);
    items.push_back(std::move(item));
    return items.back().get();
}

UMenuItem* UMenu::findSubMenu(const char16* subMenuName) const {
    if (!subMenuName) return nullptr;
    FString wanted(subMenuName);
    for (const auto& item : items)
        if (item->subMenu && item->subMenu->getName().compare(wanted) == 0) return item.get();
    return nullptr;
}

UMenuItem* UMenu::getItem(int32 index) const {
    if (index < 0 || index >= countItems()) return nullptr;
    return items[static_cast<size_t>(index)].get();
}

UMenuItem* UMenu::findItemByTag(int32 wantedTag) const {
    for (const auto& item : items)
        if (!item->subMenu && !item->isSeparator() && item->tag == wantedTag) return item.get();
    return nullptr;
}

UMenuItem* UMenu::findItemByText(const char16* text) const {
    if (!text) return nullptr;
    for (const auto& item : items)
        if (!item->subMenu && !item->isSeparator() && item->text.equalsWide(text)) return item.get();
    return nullptr;
}

} // namespace Korvane
