#include "base/ui/values/uvalue.h"

#include "base/core/object/iupdatehandler.h"
#include "base/core/text/fstring.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UValue, CmObject)

namespace {

constexpr int32 kValueChanged = 1;
constexpr int32 kGoingAway = 2;

// Lazily translated texts of the on/off state; the English text stands until the program's translation
// table is there.
const char8* const kOnText = "On";
const char8* const kOffText = "Off";

} // namespace

UValue::~UValue() {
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
    deferUpdate(message);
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
