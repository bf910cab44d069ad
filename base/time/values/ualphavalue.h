// UAlphaValue: an integer value for endlessly turning controls (jog and shuttle wheels).
#pragma once

#include "base/platform/values/uintvalue.h"

namespace Korvane {

// Its steps wrap around the range instead of stopping at its ends. It also holds a pending movement, a
// fractional amount a control leaves in the value for the scrub clock to take out.
class UAlphaValue : public UIntValue {
public:
    KR_DECLARE_CMOBJECT(UAlphaValue, UIntValue)

    // Range 0 to 1, value 0, no pending movement.
    UAlphaValue() noexcept = default;
    UAlphaValue(const UAlphaValue& other) noexcept = default;
    ~UAlphaValue() override;

    // One step: from the minimum down to the maximum, from the maximum up to the minimum, else by 1.
    virtual void stepDown();
    virtual void stepUp();
    // n steps at once: a result beyond an end is moved back by (maximum - minimum), so the two ends count
    // as one position; a result still beyond that end becomes the end.
    virtual void stepDownBy(int32 amount);
    virtual void stepUpBy(int32 amount);
    // The integer setter of the value interface: setValue, then an edit report to the owner.
    virtual void setValueAndNotify(int32 newValue);

    // Answers the pending movement and resets it to 0.
    float takePendingMovement() {
        float movement = pendingMovement;
        pendingMovement = 0.f;
        return movement;
    }
    void setPendingMovement(float movement) { pendingMovement = movement; }

protected:
    float pendingMovement = 0.f;
};

} // namespace Korvane
