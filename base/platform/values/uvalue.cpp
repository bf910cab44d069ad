#include "base/platform/values/uvalue.h"

#include "base/core/object/iupdatehandler.h"
#include "base/core/text/fstring.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UValue, CmObject)

namespace {

constexpr int32 kValueChanged = 1;
constexpr int32 kGoingAway = 2;
constexpr int32 kEditStateChanged = 4;

// Lazily translated texts of the on/off state; the English text stands until the program's translation
// table is there.
const char8* const kOnText = "On";
const char8* const kOffText = "Off";

} // namespace

UValue::~UValue() {
    if (ownerOwned && owner) owner->release();
    // No change may reach a dependent after the value is gone: tell them now, and drop what is queued.
    if (IUpdateHandler* handler = FObject::getUpdateHandler()) {
        handler->triggerUpdates(this, kGoingAway);
        void* answer = nullptr;
        if (handler->queryInterface(IUpdateManager::iid.toTUID(), &answer) == kResultOk && answer) {
            auto* manager = static_cast<IUpdateManager*>(answer);
            manager->cancelUpdates(this);
            manager->release();
        }
    }
}

void UValue::changed(int32 message) {
    if ((flags & kHoldChanges) != 0) return;
    if ((flags & kImmediateChanges) != 0)
        CmObject::changed(message);
    else
        deferUpdate(message);
}

void UValue::setOwner(IDependent* newOwner, int32 newTag, bool owned) {
    tag = newTag;
    if (newOwner == owner) {
        ownerOwned = owned && newOwner;
        return;
    }
    IDependent* old = ownerOwned ? owner : nullptr;
    owner = newOwner;
    ownerOwned = owned && newOwner;
    if (old) old->release();
}

int32 UValue::notifyEdit() {
    if ((flags & kSilentEdit) != 0) return 0;
    if (owner) owner->update(static_cast<FObject*>(this), kValueChanged);
    return 1;
}

void UValue::beginEdit() {
    if ((flags & kEditing) != 0) return;
    flags |= kEditing;
    changed(kEditStateChanged);
}

void UValue::endEdit() {
    if ((flags & kEditing) == 0) return;
    flags &= ~uint32(kEditing);
    changed(kEditStateChanged);
}

void UValue::setValue(int32 value) {
    uint32 old = flags;
    if (value != 0)
        flags |= kStateOn;
    else
        flags &= ~uint32(kStateOn);
    if (flags != old) changed(kValueChanged);
}

int32 UValue::constrain(int32 v) const {
    if (v < getMin()) v = getMin();
    if (v > getMax()) v = getMax();
    return v;
}

void UValue::toString(String& string) const {
    string.assign8((flags & kStateOn) != 0 ? kOnText : kOffText);
}

void UValue::setString(const char16* text) {
    String on(kOnText);
    setValue(text && on.equalsWide(text) ? 1 : 0);
}

} // namespace Korvane
