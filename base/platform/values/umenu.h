// UMenu: a named menu of items and submenus, as the menu values of the toolkit hold them.
#pragma once

#include "base/core/text/fstring.h"

#include <memory>
#include <vector>

namespace Korvane {

class UMenu;

// One entry of a menu: a text with a tag, a separator (the text "~-~"), or a submenu.
struct UMenuItem {
    FString text;
    int32 tag = 0;
    std::unique_ptr<UMenu> subMenu;

    bool isSeparator() const { return text.equals8("~-~"); }
};

class UMenu {
public:
    explicit UMenu(const char16* name = nullptr);
    UMenu(const UMenu&) = delete;
    UMenu& operator=(const UMenu&) = delete;
    ~UMenu();

    const FString& getName() const { return name; }
    // Appends an item; the text "~-~" makes a separator.
    UMenuItem* addItem(const char16* text, int32 tag = 0);
    // Appends a submenu (taking it over) and answers its item.
    UMenuItem* addSubMenu(UMenu* menu);
    // The submenu item of that name, or null.
    UMenuItem* findSubMenu(const char16* subMenuName) const;
    int32 countItems() const { return static_cast<int32>(items.size()); }
    UMenuItem* getItem(int32 index) const;
    // The first item (not a submenu) with that tag, or with exactly that text; null when none.
    UMenuItem* findItemByTag(int32 tag) const;
    UMenuItem* findItemByText(const char16* text) const;
    void removeAll() { items.clear(); }

private:
    FString name;
    std::vector<std::unique_ptr<UMenuItem>> items;
};

} // namespace Korvane
