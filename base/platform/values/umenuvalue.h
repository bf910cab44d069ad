// UMenuValue: the user-interface value chosen from a menu; the value is the tag of the chosen item.
#pragma once

#include "base/platform/values/uintvalue.h"
#include "base/platform/values/umenu.h"

#include <memory>

namespace Korvane {

class UMenuValue : public UIntValue {
public:
    KR_DECLARE_CMOBJECT(UMenuValue, UIntValue)

    // The menu description is not kept by this least form; the value starts at the given value with the
    // range 0..value.
    explicit UMenuValue(const char16* menuDescription = nullptr, int32 value = 0);
    // A copy has an empty menu of its own.
    UMenuValue(const UMenuValue& other);
    ~UMenuValue() override;

    UMenu* getRootMenu() const { return rootMenu.get(); }
    // The menu is about to be filled anew: it is emptied.
    virtual void beginMenuRebuild() { rootMenu->removeAll(); }

protected:
    std::unique_ptr<UMenu> rootMenu;
};

} // namespace Korvane
