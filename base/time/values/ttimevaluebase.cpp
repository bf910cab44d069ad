#include "base/time/values/ttimevaluebase.h"

#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"
#include "base/time/components/timedisplayoptions.h"
#include "base/time/components/ttimecomponents.h"
#include "base/time/values/timevaluecontext.h"

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(TTimeValueBase, UValue)

namespace {
constexpr int32 kValueChanged = 1;
constexpr int32 kGoingAway = 2;
} // namespace

TTimeValueBase::TTimeValueBase() noexcept {
    flags = 0x202;
}

TTimeValueBase::TTimeValueBase(const TTimeValueBase& other) noexcept : UValue(other), timeFlags(other.timeFlags) {
    // A copy that follows the project format watches the format value itself.
    if ((timeFlags & kFollowsProjectFormat) != 0) watchProjectFormat();
}

TTimeValueBase::~TTimeValueBase() {
    if ((timeFlags & kFollowsProjectFormat) != 0) unwatchProjectFormat();
}

void TTimeValueBase::watchProjectFormat() {
    if (UValue* format = projectTimeFormatValue()) format->addDependent(this);
}

void TTimeValueBase::unwatchProjectFormat() {
    if (UValue* format = projectTimeFormatValue()) format->removeDependent(this);
}

void TTimeValueBase::changeFollowsProjectFormat(bool state) {
    if (state) {
        bool wasClear = (timeFlags & kFollowsProjectFormat) == 0;
        timeFlags |= kFollowsProjectFormat;
        if (wasClear) watchProjectFormat();
    } else {
        timeFlags &= ~kFollowsProjectFormat;
        unwatchProjectFormat();
    }
    changed(kValueChanged);
}

void TTimeValueBase::update(CmObject* changedObject, int32 message) {
    if (message == kValueChanged) {
        changed(kValueChanged);
    } else if (message == kGoingAway) {
        timeFlags &= ~kFollowsProjectFormat;
        if (changedObject) changedObject->removeDependent(this);
    }
}

void TTimeValueBase::setCompact(bool state) {
    setTimeFlag(kCompact, state);
    changed(kValueChanged);
}

void TTimeValueBase::setAbsolute(bool state) {
    setTimeFlag(kAbsolute, state);
    changed(kValueChanged);
}

void TTimeValueBase::setLength(bool state) {
    setTimeFlag(kLength, state);
    changed(kValueChanged);
}

void TTimeValueBase::setHideLastField(bool state) {
    setTimeFlag(kHideLastField, state);
    changed(kValueChanged);
}

void TTimeValueBase::prepareComponents(TTimeComponents& components) const {
    uint16 recordFlags = components.getFlags();
    auto put = [&recordFlags](uint16 flag, bool state) {
        recordFlags = state ? static_cast<uint16>(recordFlags | flag) : static_cast<uint16>(recordFlags & ~flag);
    };
    put(TTimeComponents::kRelative, (timeFlags & kLength) != 0);
    put(TTimeComponents::kSkipLeadingZeros, (timeFlags & kCompact) != 0);
    put(TTimeComponents::kHideLastField, (timeFlags & kHideLastField) != 0);
    components.setFlags(recordFlags);
}

bool TTimeValueBase::usesDisplayOffset(int32 kind) const {
    if ((timeFlags & (kAbsolute | kLength)) != 0 || isMusicalKind(kind)) return false;
    return !(isFeetAndFramesKind(kind) && hasTimeDisplayOption(kFeetFramesFromProjectStart));
}

bool TTimeValueBase::usesBarOffset(int32 kind) const {
    return kind == kTimeTicks && (timeFlags & (kAbsolute | kLength)) == 0;
}

void TTimeValueBase::appendValueText(String& text) const {
    TTimeComponents components;
    toComponents(components);
    String own;
    formatTimeText(components, own, (timeFlags & kCompact) != 0);
    text.append(own);
}

void TTimeValueBase::toString(String& string) const {
    string.assignFromWide(u"");
    appendValueText(string);
}

bool TTimeValueBase::setValueText(const char16* text) {
    if (!text || !*text) return true;
    TTimeComponents components(getDomain().getKind());
    components.setRelative((timeFlags & kLength) != 0);
    parseTimeText(components, ConstString(text));
    fromComponents(components, true);
    return true;
}

} // namespace Korvane
