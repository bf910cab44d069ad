// The base of the per-voice units a voice processor builds in its voice's data block.
#pragma once

#include <cstdint>

namespace Ombrix {

class VoiceComponentBase {
public:
    virtual ~VoiceComponentBase() = default;
};

// A control value that glides toward its target by at most `step` per control block.
struct SlewedValue {
    double step = 0.01;
    double current = 0.0;
    double target = 0.0;

    void slew() {
        const double d = target - current;
        if (d > step)
            current += step;
        else if (d < -step)
            current -= step;
        else
            current = target;
    }
};

} // namespace Ombrix
