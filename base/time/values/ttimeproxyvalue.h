// TTimeProxyValue: a second view of another time value, in a domain of its own.
#pragma once

#include "base/time/values/ttimevalue.h"

namespace Korvane {

// Follows its source (time and range, converted into its own domain) and writes its own edits back to
// the source when they move it by the tolerance or more (half a sample for samples, 0.0001 otherwise).
// Holds the source with a reference and watches it. Changes reach the proxy's dependents deferred.
class TTimeProxyValue : public TTimeValue {
public:
    KR_DECLARE_CLASS(TTimeProxyValue, TTimeValue)

    // A seconds value following the source (may be null).
    explicit TTimeProxyValue(TTimeValue* source = nullptr);
    TTimeProxyValue(const TTimeProxyValue&) = delete;
    TTimeProxyValue& operator=(const TTimeProxyValue&) = delete;
    ~TTimeProxyValue() override;

    // Leaves the old source, takes and watches the new one and takes over its state.
    void setSource(TTimeValue* newSource);
    TTimeValue* getSource() const { return source; }

    // From the source: message 2 (it goes away) forgets it, any other takes its state over. Messages of
    // other objects go to the time value.
    void update(CmObject* changedObject, int32 message) override;
    using TTimeValue::update;
    // Writes an own change back to the source, then queues it for the dependents.
    void changed(int32 message) override;

private:
    double tolerance() const;

    TTimeValue* source = nullptr;
};

} // namespace Korvane
