// The system alert box: a message with an icon and a set of buttons, above all other windows, titled
// with the application's title. The user-interface layer supplies the box through a hook; without one
// the alert is written to the error output and answered with its default button.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

enum SystemAlertKind : int32 { kAlertWarning = 0, kAlertQuestion = 1, kAlertInformation = 2 }; // other: no icon
// other: OK
enum SystemAlertButtons : int32 {
    kAlertOk = 0,
    kAlertOkCancel = 1,
    kAlertRetryCancel = 2,
    kAlertYesNo = 3,
    kAlertYesNoCancel = 4
};
// The button the user chose, as the box reports it.
enum SystemAlertButton : int32 {
    kButtonOk = 1,
    kButtonCancel = 2,
    kButtonRetry = 4,
    kButtonYes = 6,
    kButtonNo = 7,
    kButtonTryAgain = 10,
    kButtonClosed = 0, // the box was closed without a button
};

// Shows the box top-most with the text (UTF-16), the icon of kind and the button set (normalised: any
// value outside 0 ... 4 is OK) and answers the button chosen.
using SystemAlertHook = int32 (*)(const char16* title, const char16* text, int32 kind, int32 buttons);
// The title, set by the application object (null: an empty title).
using SystemAlertTitle = const char16* (*)();

// Installs the hooks (null removes them); the previous alert hook is answered.
SystemAlertHook setSystemAlertHook(SystemAlertHook hook);
void setSystemAlertTitle(SystemAlertTitle title);

// Shows the alert and answers 0 for OK or Yes, 2 for Retry or Try Again, 3 for No and 1 for anything
// else (Cancel, closing the box). Without a hook: logged, answered as the set's first button.
int32 showSystemAlert(const char16* text, int32 kind, int32 buttons);

} // namespace Korvane
