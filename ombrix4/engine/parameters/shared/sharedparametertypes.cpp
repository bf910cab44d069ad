#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"

namespace Ombrix {

// Constructed in this order at load, destroyed in reverse at unload. Empty units are the one shared
// empty text.
const ParameterTypeFloat kParamPercent0To1(0., 1., u"%", u"%.2f", 2, 0.f);
const ParameterTypeFloat kParamPercentMinus1To1(-1., 1., u"%", u"%.2f", 2, 0.f);
const ParameterTypeFloat kParamPercent0To100Fine(0., 100., u"%", u"%.2f", 2, 0.f);
const ParameterTypeFloat kParamPercent0To100(0., 100., u"%", u"%.1f", 1, 0.f);
const ParameterTypeFloat kParamPercent0To100Stepped(0., 100., u"%", u"%.0f", 1, 1.f);
const ParameterTypeFloat kParamPercent0To200(0., 200., u"%", u"%.1f", 1, 0.f);
const ParameterTypeFloat kParamPercent1To200(1., 200., u"%", u"%.1f", 1, 0.f);
const ParameterTypeFloat kParamPercent0To100Whole(0., 100., u"%", u"%.0f", 0, 0.f);
const ParameterTypeFloat kParamPercentMinus100To100(-100., 100., u"%", u"%.1f", 1, 0.f);
const ParameterTypeFloat kParamPercentMinus100To100Whole(-100., 100., u"%", u"%.0f", 0, 0.f);
const ParameterTypeFloat kParamPercentMinus200To200(-200., 200., u"%", u"%.0f", 0, 0.f);
const ParameterTypeFloat kParamLevelDb(-96., 0., u"dB", u"%.1f", 1, 0.f);
const ParameterTypeExpDbLevel kParamExpLevelDb(-96., -6., 0., u"dB", u"%0.1f", 1, 0.1);
const ParameterTypedBLevelFloat kParamGainDb12(-96., 12., u"dB", u"%.1f", 1);
const ParameterTypedBLevelFloat kParamGainDb24(-96., 24., u"dB", u"%.1f", 1);
const ParameterTypePan kParamPanLeftRight(u"LCR");
const ParameterTypePan kParamPanFrontBack(u"FCB");
const ParameterTypeFloat kParamCents(-100., 100., u"cent", u"%.0f", 0, 1.f);
const ParameterTypeFloat kParamTimeMs10000(1., 10000., u"ms", u"%.0f", 1, 0.f);
const ParameterTypeFloat kParamTimeMs30000(1., 30000., u"ms", u"%.0f", 0, 1.f);
const ParameterTypeInt kParamSemitones(-12, 12, u"semi", u"%.0f", 1);
const ParameterTypeInt kParamOctaves(-4, 4, u"oct", u"%.0f", 1);
const ParameterTypeMidiController kParamMidiController(1);
const ParameterTypeMidiController kParamMidiController129(1, u"0:129;");
const ParameterTypeInt kParamMidi7Bit(0, 127, kParamTextEmpty, u"%.0f", 1);
const ParameterTypeInt kParamMidiBipolar127(-127, 127, kParamTextEmpty, u"%.0f", 1);
const ParameterTypeInt kParamIntPositive(0, 2147483647, kParamTextEmpty, u"%.0f", 1);
const ParameterTypeMidiNote kParamMidiNote(0, 127);
const ParameterTypeMidiKey kParamMidiKey(-1, 127);
const ParameterTypeFloat kParamTempo(1., 300., u"BPM", u"%.1f", 1, 0.f);
const ParameterTypeFloat kParamTempoFine(1., 300., u"BPM", u"%.3f", 3, 0.f);
const ParameterTypeFloat kParamBipolar10(-10., 10., kParamTextEmpty, u"%.1f", 1, 0.f);
const ParameterTypeOffOn kParamOffOn;
const ParameterTypeString kParamText;
const ParameterTypeBytes kParamBytes;
const ParameterTypeMask kParamMask;
const ParameterTypeFloatHold kParamPercentHold(0., 100., u"%", u"%.1f", 1, 0.f);

} // namespace Ombrix
