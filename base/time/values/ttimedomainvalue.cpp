#include "base/time/values/ttimedomainvalue.h"

#include "base/core/text/fstring.h"
#include "base/time/transport/durezidadad.h"

#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TTimeDomainValue, UValue)
// The format value's record names the value family's base as its parent.
KR_IMPLEMENT_CMOBJECT_EX(TTimeFormatValue, UValue, "TTimeFormatValue", nullptr, 0)

namespace {

constexpr int32 kValueChanged = 1;
const char16* const kTimecodeText = u"Timecode";

// Two lists, one for applications with high-definition frame rates and one without; both hold the same
// kinds.
constexpr int32 kDomainChoicesHdtv[] = {kTimeSeconds, kTimeSamples};
constexpr int32 kDomainChoicesPlain[] = {kTimeSeconds, kTimeSamples};
const int32* domainChoices = nullptr;
int32 domainChoiceCount = 0;

constexpr int32 kFormatChoices[] = {kTimeSeconds, kTimeSamples};

bool isProjectRateKind(int32 kind) {
    return isTimecodeKind(kind) && kind != kTimeUserFps;
}

bool sameText(const char16* a, const char16* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}

} // namespace

// ---- Choice lists

int32 countTimeDomainChoices() {
    return domainChoiceCount;
}

int32 timeDomainChoice(int32 index) {
    return index >= 0 && index < domainChoiceCount ? domainChoices[index] : kTimeSeconds;
}

int32 countTimeFormatChoices() {
    return static_cast<int32>(sizeof(kFormatChoices) / sizeof(kFormatChoices[0]));
}

int32 timeFormatChoice(int32 index) {
    return index >= 0 && index < countTimeFormatChoices() ? kFormatChoices[index] : kTimeSeconds;
}

void setupTimeDomainChoices(bool (*isFeatureOff)(const char8* name)) {
    bool hdtvOff = isFeatureOff ? isFeatureOff("HDTV_FRAMERATES") : true;
    domainChoices = hdtvOff ? kDomainChoicesPlain : kDomainChoicesHdtv;
    domainChoiceCount = 2;
}

// ---- TTimeDomainValue

TTimeDomainValue::TTimeDomainValue(int32 kind, double rate) {
    flags = 0x202;
    domain.setKind(kind, rate);
}

TTimeDomainValue::TTimeDomainValue(const TTimeDomainValue& other)
    : UValue(other), ITimeFormat(), domain(other.domain) {}

TTimeDomainValue::~TTimeDomainValue() = default;

tresult TTimeDomainValue::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, ITimeFormat)
    return UValue::queryInterface(queryIid, obj);
}

void TTimeDomainValue::setValue(int32 index) {
    // Before the choices are set up there is nothing to choose from.
    if (countTimeDomainChoices() <= 0) return;
    if (index > getMax()) index = getMax();
    if (index < 0) index = 0;
    setKindFromProject(timeDomainChoice(index));
}

int32 TTimeDomainValue::getValue() const {
    for (int32 i = 0; i < countTimeDomainChoices(); ++i)
        if (timeDomainChoice(i) == domain.getKind()) return i;
    return 0;
}

void TTimeDomainValue::setKindFromProject(int32 kind) {
    TimeDomain made;
    DURezidadad* transport = sharedTransport();
    if (kind == kTimeTicks) {
        if (transport) made = transport->getMusicalDomain();
        // Without the shared transport there is no project tempo: the kind stays out of reach.
        else
            return;
    } else if (kind == kTimeSamples) {
        // Samples need a rate: before the processor stores one the domain stays as it is.
        double rate = transport ? transport->getSampleRate() : 0.0;
        if (!(rate > 0.0)) return;
        made.setKind(kTimeSamples, rate);
    } else {
        made.setKind(kind, 1.0);
    }
    if (!made.differs(domain)) return;
    domain = made;
    changed(kValueChanged);
}

void TTimeDomainValue::toString(String& string) const {
    string.assignFromWide(u"");
    appendValueText(string);
}

void TTimeDomainValue::appendValueText(String& text) const {
    text.appendFromWide(timeDomainName(domain.getKind()));
}

bool TTimeDomainValue::setValueText(const char16* text) {
    if (!text) return false;
    for (int32 kind = 0; kind < kTimeKindCount; ++kind) {
        if (!sameText(text, timeDomainName(kind))) continue;
        int32 index = 0;
        for (int32 i = 0; i < countTimeDomainChoices(); ++i)
            if (timeDomainChoice(i) == kind) {
                index = i;
                break;
            }
        setValue(index);
        notifyEdit();
        return true;
    }
    return false;
}

int32 TTimeDomainValue::getFormatClass() {
    int32 kind = domain.getKind();
    if (kind == kTimeSeconds) return kSecondsFormat;
    if (isTimecodeKind(kind)) return kTimecodeFormat;
    if (isFeetAndFramesKind(kind)) return kFeetAndFramesFormat;
    if (kind == kTimeSamples) return kSamplesFormat;
    return kMusicalFormat;
}

ITempoTrack* TTimeDomainValue::getTempoTrack() {
    return domain.getKind() == kTimeTicks ? domain.getTempoTrack() : nullptr;
}

ISignatureTrack* TTimeDomainValue::getSignatureTrack() {
    return domain.getKind() == kTimeTicks ? domain.getSignatureTrack() : nullptr;
}

int32 TTimeDomainValue::getFrameRateInfo(FrameRateInfo& info) {
    int32 kind = domain.getKind();
    if (!isTimecodeKind(kind)) return 1;
    info.rate = frameRateOfKind(kind);
    info.wholeRate = static_cast<int32>(info.rate + 0.5);
    info.flags = (isDropFrameKind(kind) ? FrameRateInfo::kDropFrame : 0) |
                 (isPulledDownKind(kind) ? FrameRateInfo::kPulledDown : 0);
    return 0;
}

int32 TTimeDomainValue::getFilmGauge(int32& gauge) {
    int32 kind = domain.getKind();
    if (kind == kTimeFeet16mm) {
        gauge = 0;
        return 0;
    }
    if (kind == kTimeFeet35mm) {
        gauge = 1;
        return 0;
    }
    return 1;
}

// ---- TTimeFormatValue

TTimeFormatValue::~TTimeFormatValue() = default;

void TTimeFormatValue::setValue(int32 index) {
    if (index > getMax()) index = getMax();
    if (index < 0) index = 0;
    int32 kind = timeFormatChoice(index);
    if (kind == kTimeProjectFrameRate) {
        DURezidadad* transport = sharedTransport();
        kind = transport ? transport->getFrameRate() : kTime25fps;
    }
    setKindFromProject(kind);
}

int32 TTimeFormatValue::getValue() const {
    int32 kind = domain.getKind();
    if (isProjectRateKind(kind)) kind = kTimeProjectFrameRate;
    for (int32 i = 0; i < countTimeFormatChoices(); ++i)
        if (timeFormatChoice(i) == kind) return i;
    return 0;
}

void TTimeFormatValue::appendValueText(String& text) const {
    int32 kind = domain.getKind();
    text.appendFromWide(isProjectRateKind(kind) ? kTimecodeText : timeDomainName(kind));
}

bool TTimeFormatValue::setValueText(const char16* text) {
    if (!text) return false;
    for (int32 index = 0; index <= getMax(); ++index) {
        int32 kind = timeFormatChoice(index);
        std::u16string name = isProjectRateKind(kind) || kind == kTimeProjectFrameRate
                                  ? std::u16string(kTimecodeText)
                                  : std::u16string(timeDomainName(kind));
        if (!sameText(text, name.c_str())) continue;
        setValue(index);
        notifyEdit();
        return true;
    }
    return false;
}

const TimeDomain& TTimeFormatValue::getDomain() {
    int32 kind = domain.getKind();
    DURezidadad* transport = sharedTransport();
    if (isProjectRateKind(kind)) {
        int32 projectRate = transport ? transport->getFrameRate() : kind;
        if (kind != projectRate) domain.setKind(projectRate, 1.0);
    } else if (isFeetAndFramesKind(kind)) {
        if (1.0 / domain.getPeriod() != frameRateOfKind(kind)) domain.setKind(kind, 1.0);
    } else if (kind == kTimeSamples && transport) {
        double rate = transport->getSampleRate();
        if (rate > 0.0 && 1.0 / domain.getPeriod() != rate) domain.setKind(kTimeSamples, rate);
    }
    return domain;
}

} // namespace Korvane
