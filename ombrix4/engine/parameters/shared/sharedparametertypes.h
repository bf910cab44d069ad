// The shared, immutable parameter types of the standard kinds (percentages, levels, pan, cents, times,
// semitones, MIDI values, switches ...). Modules reference these instances in their parameter
// definitions and never copy, change or free them; they build types of their own only for ranges not
// covered here.
//
// The instances exist from module load to unload and are read concurrently from every thread.
#pragma once

#include "ombrix4/engine/parameters/parametertype.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

namespace Ombrix {

extern const ParameterTypeFloat kParamPercent0To1;
extern const ParameterTypeFloat kParamPercentMinus1To1;
extern const ParameterTypeFloat kParamPercent0To100Fine;
extern const ParameterTypeFloat kParamPercent0To100;
extern const ParameterTypeFloat kParamPercent0To100Stepped;
extern const ParameterTypeFloat kParamPercent0To200;
extern const ParameterTypeFloat kParamPercent1To200;
extern const ParameterTypeFloat kParamPercent0To100Whole;
extern const ParameterTypeFloat kParamPercentMinus100To100;
extern const ParameterTypeFloat kParamPercentMinus100To100Whole;
extern const ParameterTypeFloat kParamPercentMinus200To200;
extern const ParameterTypeFloat kParamLevelDb;
extern const ParameterTypeExpDbLevel kParamExpLevelDb;
extern const ParameterTypedBLevelFloat kParamGainDb12;
extern const ParameterTypedBLevelFloat kParamGainDb24;
extern const ParameterTypePan kParamPanLeftRight;
extern const ParameterTypePan kParamPanFrontBack;
extern const ParameterTypeFloat kParamCents;
extern const ParameterTypeFloat kParamTimeMs10000;
extern const ParameterTypeFloat kParamTimeMs30000;
extern const ParameterTypeInt kParamSemitones;
extern const ParameterTypeInt kParamOctaves;
extern const ParameterTypeMidiController kParamMidiController;
extern const ParameterTypeMidiController kParamMidiController129;
extern const ParameterTypeInt kParamMidi7Bit;
extern const ParameterTypeInt kParamMidiBipolar127;
extern const ParameterTypeInt kParamIntPositive;
extern const ParameterTypeMidiNote kParamMidiNote;
extern const ParameterTypeMidiKey kParamMidiKey;
extern const ParameterTypeFloat kParamTempo;
extern const ParameterTypeFloat kParamTempoFine;
extern const ParameterTypeFloat kParamBipolar10;
extern const ParameterTypeOffOn kParamOffOn;
extern const ParameterTypeString kParamText;
extern const ParameterTypeBytes kParamBytes;
extern const ParameterTypeMask kParamMask;
extern const ParameterTypeFloatHold kParamPercentHold;

} // namespace Ombrix
