// The progress hook base as the file layer drives it: long operations (copies, archive builds and
// extractions, whole-stream compression) report their progress and learn of cancellation through it.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class ConstString;

// Begin/end nesting, a range and a position, a status text, a cancel flag owned by someone else, and a
// scale that keeps 64-bit byte positions within 32 bits. This base keeps the nesting count, the cancel
// flag and the scale; it has no display, so the text and value operations do nothing here and hooks
// that show progress override them.
class UProgressHook {
public:
    UProgressHook() noexcept = default;
    UProgressHook(const UProgressHook&) = delete;
    UProgressHook& operator=(const UProgressHook&) = delete;
    virtual ~UProgressHook() = default;

    virtual bool isActive() const { return nesting > 0; }
    // The byte the cancel flag points to; false without a flag.
    virtual bool isCanceled() const { return cancelFlag && *cancelFlag; }
    virtual void begin() { ++nesting; }
    virtual void end() { --nesting; }
    virtual void setText(const ConstString& /*text*/) {}
    virtual void setCancelFlag(uint8* flag) { cancelFlag = flag; }
    virtual uint8* getCancelFlag() const { return cancelFlag; }
    virtual void setMinimum(int32 /*value*/) {}
    virtual void setMaximum(int32 /*value*/) {}
    virtual void setValue(int32 /*value*/) {}
    virtual int32 getValue() const { return 0; }
    // Advances the value by n.
    virtual void step(int32 n) { setValue(getValue() + n); }
    // The divisor that turns a byte position into a progress value; 1 when none was set.
    virtual int32 getScale() const { return scale; }

    // Values of 0 or less count as 1.
    void setScale(int32 value) { scale = value > 0 ? value : 1; }

protected:
    int32 nesting = 0;
    uint8* cancelFlag = nullptr;
    int32 scale = 1;
};

} // namespace Korvane
