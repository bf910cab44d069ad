#include "ombrix4/engine/voicecore/pangains.h"

#include <cmath>
#include <numbers>

namespace Ombrix {

namespace {

// The -3 dB law: a fourth-order polynomial in the squared distance from its own side, 1 there, 0 at the
// far side and 1/sqrt(2) at the centre.
constexpr float kC4 = 0.014297743f;
constexpr float kC2 = -0.29289323f - kC4;

float polynomialGain(float distance) {
    const float a = distance * distance;
    return kC4 * a * a + kC2 * a + 1.0f;
}

} // namespace

void PanGains::compute() {
    const float x = pan;
    switch (law) {
    case 0: {
        const float p = (x + 1.0f) * 0.5f;
        leftGain = p < 0.5f ? 1.0f : 2.0f * (1.0f - p);
        rightGain = p < 0.5f ? 2.0f * p : 1.0f;
        break;
    }
    case 1:
        leftGain = polynomialGain(x + 1.0f);
        rightGain = polynomialGain(x - 1.0f);
        break;
    case 2:
        leftGain = (1.0f - x) * 0.5f;
        rightGain = 1.0f - leftGain;
        break;
    case 3:
        leftGain = polynomialGain(x + 1.0f) * 1.4142135f;
        rightGain = polynomialGain(x - 1.0f) * 1.4142135f;
        break;
    case 4: {
        const float quarter = std::numbers::pi_v<float> * 0.5f;
        leftGain = 1.0f - std::cos((1.0f - x) * 0.5f * quarter);
        rightGain = 1.0f - std::cos((x * 0.5f + 0.5f) * quarter);
        break;
    }
    case 5:
        leftGain = 1.0f;
        rightGain = 1.0f;
        break;
    default:
        break;
    }
}

void PanGains::centerLevelGains(float y) {
    const float p = (pan + 1.0f) * 0.5f;
    if (p < 0.5f) {
        leftGain = 1.0f + 2.0f * (y - 1.0f) * p;
        rightGain = 2.0f * y * p;
    } else {
        leftGain = 2.0f * y * (1.0f - p);
        rightGain = 1.0f + 2.0f * (y - 1.0f) * (1.0f - p);
    }
}

} // namespace Ombrix
