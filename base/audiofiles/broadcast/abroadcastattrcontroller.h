// ABroadcastAttrController: the user's editing of an audio file's broadcast-wave attributes, with the
// defaults of new recordings; and the conversions of timecode seconds between the transport's sample rate
// and a file's.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class CmDate;
class CmTime;
class String;
class UStringValue;

namespace KrMedia {
class IAttributes;
}

class ABroadcastAttrController : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ABroadcastAttrController, CmObject)

    // The tags of the values the controller reacts to.
    enum Field : int32 {
        kDescription = 0,
        kOriginator = 1,
        kReference = 2,
        kDate = 3,
        kTime = 4,
        kTimecode = 5,
    };

    // The default originator reference: country, organisation, serial number, time (HHMMSS) and random
    // characters.
    static constexpr const char16* kDefaultReference = u"CCOOONNNNNNNNNNNNHHMMSSRRRRRRRRR";
    // Where the time of day stands in a reference of the default layout.
    static constexpr int32 kReferenceLength = 32;
    static constexpr int32 kReferenceTimeIndex = 17;

    // Edits the set (one reference held). Without a set, a new one with the defaults: description and
    // originator, reference, and today's date and the current time as the record date.
    explicit ABroadcastAttrController(KrMedia::IAttributes* attributes = nullptr);
    ABroadcastAttrController(const ABroadcastAttrController& other);
    ABroadcastAttrController& operator=(const ABroadcastAttrController&) = delete;
    ~ABroadcastAttrController() override;

    // A value edited by the user: its tag selects the field, its text is the new content. Objects that
    // are no values are ignored.
    void update(CmObject* changed, int32 message) override;
    using CmObject::update;

    // "AudioRecordDate" = the date at the time of day (midnight without one); with a time the reference
    // takes the time too.
    void setRecordDate(const CmDate& date, const CmTime* time);
    // Writes the time's hours, minutes and seconds into a reference of 32 characters; other references stay.
    void updateReferenceTime(const CmTime& time);

    KrMedia::IAttributes* getAttributes() const { return attributes; }
    // The text value that shows the reference (one reference held; null for none).
    void setReferenceValue(UStringValue* value);
    UStringValue* getReferenceValue() const { return referenceValue; }

    // The defaults, set by the start-up procedure "ABroadcastAttrController".
    static const String& getDefaultDescription();
    static const String& getDefaultOriginator();
    static const String& getDefaultReference();
    static bool startup();

private:
    KrMedia::IAttributes* attributes = nullptr;
    UStringValue* referenceValue = nullptr;
};

// Seconds of the transport's clock as seconds of a file at its own rate: unchanged (but reduced into one
// day, [0, 86400)) without a shared transport, at the same rate, or for a file rate of 0; otherwise rounded
// to the nearest whole transport sample and divided by the file rate.
double transportToFileSeconds(double fileRate, double seconds);
// The reverse: rounded to the nearest whole file sample and divided by the transport rate, when there is a
// shared transport with another rate than the file's (and not 0); otherwise unchanged.
double fileToTransportSeconds(double fileRate, double seconds);

// The translatable texts of the broadcast-wave options.
namespace BroadcastOptionTexts {
inline constexpr const char16* kTexts[] = {u"BroadCast Wave Options",
                                           u"Broadcast Wave",
                                           u"Broadcast Wave File",
                                           u"Record",
                                           u"Audio",
                                           u"Description",
                                           u"Author",
                                           u"Reference",
                                           u"Smpte UMID:",
                                           u"Description:",
                                           u"Originator:",
                                           u"Reference:",
                                           u"Date:",
                                           u"Time:",
                                           u"Timecode:",
                                           u"Coding History:",
                                           u"Loudness Value:",
                                           u"Loudness Range:",
                                           u"Max True Peak Level:",
                                           u"Max Momentary Loudness:",
                                           u"Max Short-Term Loudness:"};
} // namespace BroadcastOptionTexts

} // namespace Korvane
