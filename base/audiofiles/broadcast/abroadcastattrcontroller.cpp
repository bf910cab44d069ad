#include "base/audiofiles/broadcast/abroadcastattrcontroller.h"

#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/iattributes.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/attributes/attrvariant.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/io/registry/fregistry.h"
#include "base/platform/values/ustringvalue.h"
#include "base/time/device/transportdevice.h"
#include "base/time/transport/durezidadad.h"
#include "base/time/values/ttimevalue.h"

#include <cmath>
#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(ABroadcastAttrController, CmObject)

namespace {

namespace Keys = AudioFileKeys;

constexpr double kSecondsPerDay = 86400.0;

String& defaultDescription() {
    static String text;
    return text;
}
String& defaultOriginator() {
    static String text;
    return text;
}
String& defaultReference() {
    static String text;
    return text;
}

OneTimeProcedure controllerStartup(true, &ABroadcastAttrController::startup, "ABroadcastAttrController", 50);

void setText(KrMedia::IAttributes* set, const char8* key, const char16* text, int32 flags) {
    set->setAttribute(key, AttrVariant::initString16(text ? text : u""), flags);
}

// The text under the key as wide text; false when there is none.
bool getText(KrMedia::IAttributes* set, const char8* key, String& text) {
    AttrVariant value;
    if (set->getAttribute(key, value) != kResultOk) return false;
    if (const char16* wide = value.getString16()) {
        text.assignWide(wide);
    } else if (const char8* narrow = value.getString8()) {
        text.assign8(narrow);
    } else {
        return false;
    }
    text.toWideString();
    return true;
}

// The record date's moment, when the set holds one.
bool recordMoment(KrMedia::IAttributes* set, CmTime& moment) {
    double seconds = 0;
    if (!KrMedia::getNumberAttribute(*set, Keys::kRecordDate, seconds) || !(seconds >= 0) || seconds > 4294967295.0)
        return false;
    moment.setSeconds(static_cast<uint32>(seconds));
    return true;
}

void setMoment(KrMedia::IAttributes* set, const CmTime& moment) {
    set->setAttribute(Keys::kRecordDate, AttrVariant::constructInt(static_cast<int64>(moment.getSeconds())), 2);
}

// The shared transport's rate, or 0 without a shared transport.
double transportRate() {
    DURezidadad* transport = sharedTransport();
    return transport ? transport->getSampleRate() : 0.0;
}

} // namespace

bool ABroadcastAttrController::startup() {
    String name = FRegistryBackup::getApplicationName();
    name.toWideString();
    defaultDescription() = name;
    defaultOriginator() = name;
    defaultReference().assignWide(kDefaultReference);
    defaultReference().toWideString();
    return true;
}

const String& ABroadcastAttrController::getDefaultDescription() {
    return defaultDescription();
}
const String& ABroadcastAttrController::getDefaultOriginator() {
    return defaultOriginator();
}
const String& ABroadcastAttrController::getDefaultReference() {
    return defaultReference();
}

ABroadcastAttrController::ABroadcastAttrController(KrMedia::IAttributes* set) : attributes(set) {
    if (attributes) {
        attributes->addRef();
        return;
    }
    auto* created = new (std::nothrow) KrMedia::PAttributes;
    if (!created) return;
    attributes = created;
    setText(attributes, Keys::kBWFDescription, defaultDescription().text16(), 0);
    setText(attributes, Keys::kAuthor, defaultOriginator().text16(), 0);
    setText(attributes, Keys::kBWFOrigRef, defaultReference().text16(), 2);
    CmDate today;
    today.setToday();
    CmTime now;
    now.setNow();
    setRecordDate(today, &now);
}

ABroadcastAttrController::ABroadcastAttrController(const ABroadcastAttrController& other)
    : CmObject(other), attributes(other.attributes), referenceValue(other.referenceValue) {
    if (attributes) attributes->addRef();
    if (referenceValue) referenceValue->addRef();
}

ABroadcastAttrController::~ABroadcastAttrController() {
    if (referenceValue) referenceValue->release();
    if (attributes) attributes->release();
}

void ABroadcastAttrController::setReferenceValue(UStringValue* value) {
    if (value) value->addRef();
    if (referenceValue) referenceValue->release();
    referenceValue = value;
}

void ABroadcastAttrController::setRecordDate(const CmDate& date, const CmTime* time) {
    if (!attributes) return;
    setMoment(attributes, time ? CmTime(date, *time) : CmTime(date, 0, 0, 0));
    if (time) updateReferenceTime(*time);
}

void ABroadcastAttrController::updateReferenceTime(const CmTime& time) {
    if (!attributes) return;
    String reference;
    if (!getText(attributes, Keys::kBWFOrigRef, reference) ||
        reference.length() != static_cast<uint32>(kReferenceLength))
        return;
    const int32 parts[3] = {time.hour(), time.minute(), time.second()};
    for (int32 i = 0; i < 3; ++i) {
        int32 part = parts[i] < 0 ? 0 : parts[i];
        reference.setChar16(static_cast<uint32>(kReferenceTimeIndex + 2 * i),
                            static_cast<char16>(u'0' + part / 10 % 10));
        reference.setChar16(static_cast<uint32>(kReferenceTimeIndex + 2 * i + 1),
                            static_cast<char16>(u'0' + part % 10));
    }
    setText(attributes, Keys::kBWFOrigRef, reference.text16(), 2);
}

void ABroadcastAttrController::update(CmObject* changed, int32 /*message*/) {
    if (!attributes || !changed || !changed->isTypeOf("UValue", true)) return;
    auto* value = static_cast<UValue*>(changed);
    String text;
    value->toString(text);
    text.toWideString();
    const char16* content = text.text16() ? text.text16() : u"";
    switch (value->getTag()) {
    case kDescription:
        setText(attributes, Keys::kBWFDescription, content, 0);
        break;
    case kOriginator:
        setText(attributes, Keys::kAuthor, content, 0);
        break;
    case kReference:
        setText(attributes, Keys::kBWFOrigRef, content, 2);
        break;
    case kDate: {
        CmDate date;
        if (!date.parse(text)) return;
        CmTime current;
        setMoment(attributes, recordMoment(attributes, current) ? CmTime(date, current) : CmTime(date, 0, 0, 0));
        break;
    }
    case kTime: {
        CmTime time;
        if (!time.parse(text)) return;
        CmTime current;
        CmDate date;
        if (recordMoment(attributes, current))
            date = current.date();
        else
            date.setToday();
        setMoment(attributes, CmTime(date, time));
        updateReferenceTime(time);
        String reference;
        if (referenceValue && getText(attributes, Keys::kBWFOrigRef, reference))
            referenceValue->setText(reference.text16());
        break;
    }
    case kTimecode: {
        if (!value->isTypeOf("TTimeValue", true)) return;
        TTime position(static_cast<TTimeValue*>(value)->getTime());
        position.add(TransportDevice::getTimeDisplayOffset());
        double seconds = position.valueIn(TimeDomain(kTimeSeconds, 1.0));
        double rate = 0;
        if (!KrMedia::getNumberAttribute(*attributes, Keys::kSampleRate, rate)) rate = 44100.0;
        attributes->setAttribute(Keys::kOriginTime, AttrVariant::constructFloat(transportToFileSeconds(rate, seconds)),
                                 2);
        break;
    }
    default:
        break;
    }
}

double transportToFileSeconds(double fileRate, double seconds) {
    double rate = transportRate();
    // A transport without a rate converts nothing, like no transport at all.
    if (rate == 0 || rate == fileRate || fileRate == 0) {
        double reduced = std::fmod(seconds, kSecondsPerDay);
        if (reduced < 0) reduced += kSecondsPerDay;
        return reduced < kSecondsPerDay ? reduced : 0.0;
    }
    return std::floor(seconds * rate + 0.5) / fileRate;
}

double fileToTransportSeconds(double fileRate, double seconds) {
    double rate = transportRate();
    if (rate == 0 || rate == fileRate) return seconds;
    return std::floor(seconds * fileRate + 0.5) / rate;
}

} // namespace Korvane
