// Messages to an effect module's processors or controller carrying one named number, and the module's state
// saved and loaded as a preset file of the plug-in interface kit.
#pragma once

#include "ombrix4/engine/modulestate/moduleinterfaces.h"

namespace Korvane {
class IBStream;
namespace Qev {
class IMessage;
}
} // namespace Korvane

namespace Ombrix {

class ActionProcessor;

// A new message of the identifier with the float (or integer) attribute, delivered by sendMessage and
// released; the result of sendMessage.
int32 sendFloatMessage(FUnknown* target, bool toAllProcessors, const char* messageId, const char* attributeId,
                       double value);
int32 sendIntMessage(FUnknown* target, bool toAllProcessors, const char* messageId, const char* attributeId,
                     Korvane::int64 value);
// To all processors: every connected processor of a module controller in list order while each answers 0
// (0 without processors; -1 for a target that is no module controller). Otherwise the connection point of
// the wrapped effect's controller (for a wrapper) or of the target itself. The answer of the last notify,
// or -1 when there is no connection point.
int32 sendMessage(FUnknown* target, bool toAllProcessors, Korvane::Qev::IMessage* message);

// The module's state as a preset file at the path (an object answering the path interface); -1 when there
// is no path or the file cannot be opened, else the result of saveModuleState / loadModuleState.
int32 saveModulePreset(FUnknown* pathObject, FUnknown* module);
int32 loadModulePreset(FUnknown* pathObject, FUnknown* module, bool undoable);

// Saves the state of the first connected processor that can be saved, with the wrapped effect's
// controller, as a preset file into the stream; 0 on success, -1 otherwise.
int32 saveModuleState(Korvane::IBStream* stream, FUnknown* module);
// Loads a preset file from the stream into the module's processors and the wrapped effect's controller.
// Undoable, and with an undo context for the module, as one undoable step through that context. The
// result of a direct load is that of the wrapper's closing step (see IInternalQEV3Wrapper).
int32 loadModuleState(Korvane::IBStream* stream, FUnknown* module, bool undoable);

// Where a module's undo context comes from; without a finder (or when it answers null) loads are direct.
using ModuleUndoContextFinder = ActionProcessor* (*)(FUnknown* module);
void setModuleUndoContextFinder(ModuleUndoContextFinder finder);

} // namespace Ombrix
