// Left and right gains for a pan position under one of six pan laws. The voice components, zones and bus
// processors each keep one and read its two gains when they pan a signal; the gains are recomputed only
// when the position or the law changes.
#pragma once

#include <cstdint>

namespace Ombrix {

struct PanGains {
    float leftGain = 0.70710677f;
    float rightGain = 0.70710677f;
    float pan = 0.0f; // -1 (left) to 1 (right)
    int32_t law = 1;  // 0 linear balance (0 dB centre), 1 -3 dB polynomial, 2 -6 dB linear,
                      // 3 law 1 raised to 0 dB at the centre, 4 one minus cosine, 5 no panning

    PanGains() { compute(); }

    void setLaw(int32_t newLaw) {
        if (newLaw == law) return;
        law = newLaw;
        compute();
    }
    void setPan(float newPan) {
        if (newPan == pan) return;
        pan = newPan;
        compute();
    }
    void set(float newPan, int32_t newLaw) {
        pan = newPan;
        law = newLaw;
        compute();
    }
    // 0 left, 1 right; any higher index is an unpanned channel (1.0).
    float gain(int32_t index) const { return index == 0 ? leftGain : index == 1 ? rightGain : 1.0f; }

    // Balance with an adjustable centre level y (y = 1 gives law 0); leaves `law` as it is.
    void centerLevelGains(float y);

private:
    // Writes both gains for `pan` and `law`; a law outside 0..5 leaves them as they are.
    void compute();
};

} // namespace Ombrix
