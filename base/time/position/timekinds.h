// The time kinds (units of a time domain) and plain numeric helpers of the time unit.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// Kind numbers as documents store them.
enum TimeKind : int32 {
    kTimeTicks = 0, // musical ticks, 480 per quarter note
    kTimeSeconds = 1,
    kTime24fps = 2,
    kTime25fps = 3,
    kTime2997fps = 4,
    kTime30fps = 5,
    kTime2997dfps = 6, // drop-frame numbering
    kTime30dfps = 7,   // drop-frame numbering at whole 30 frames per second
    kTimeFeet16mm = 8, // film frames, 40 per foot
    kTimeFeet35mm = 9, // quarter film frames, 16 frames per foot
    kTimeSamples = 10,
    kTimeUserFps = 11,
    kTime2398fps = 12,
    kTime2498fps = 13,
    kTime5994fps = 14,
    kTime60fps = 15,
    kTimeBars = 16, // bar index along the signature track
    kTimeKindCount = 17
};

// Frames (units) per second of the frame-rate and film kinds; 1.0 for every other kind.
double frameRateOfKind(int32 kind);
bool isDropFrameKind(int32 kind);
// Rates of 1000/1001 of a whole rate: 4, 6, 12, 13, 14.
bool isPulledDownKind(int32 kind);
bool isMusicalKind(int32 kind);
bool isFeetAndFramesKind(int32 kind);
// Hours, minutes, seconds and frames: 2 to 7 and 11 to 15.
bool isTimecodeKind(int32 kind);
double ticksPerQuarter();
int32 userFrameRate();
// The display name of a kind (translated when a translation is active); empty for kind 16 and unknown
// kinds. The text lives until the program ends.
const char16* timeDomainName(int32 kind);

// The edit model's storage options; bit 0 keeps time domains from storing their tracks.
int32 getEditStorageOptions();
void setEditStorageOptions(int32 options);

// floor(x + 0.5).
double roundToNearest(double x);
// 20 log10(x); -1000 for x <= 0.
double linearToDecibels(double x);
double decibelsToLinear(double x);
// a when it is at least as near to c as b, else b.
double nearerValue(double a, double b, double c);
// b when strictly nearer to c than a, else a.
int64 nearerInteger(int64 a, int64 b, int64 c);
// The line through two points.
void lineThroughPoints(double x1, double y1, double x2, double y2, double& slope, double& intercept);

} // namespace Korvane
