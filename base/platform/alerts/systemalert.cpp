#include "base/platform/alerts/systemalert.h"

#include "base/core/text/fstring.h"

#include <atomic>
#include <cstdio>

namespace Korvane {

namespace {

std::atomic<SystemAlertHook> alertHook{nullptr};
std::atomic<SystemAlertTitle> alertTitle{nullptr};

// The first button of each set, which a box without a window system stands for.
int32 defaultButton(int32 buttons) {
    switch (buttons) {
    case kAlertRetryCancel:
        return kButtonRetry;
    case kAlertYesNo:
    case kAlertYesNoCancel:
        return kButtonYes;
    default:
        return kButtonOk;
    }
}

} // namespace

SystemAlertHook setSystemAlertHook(SystemAlertHook hook) {
    return alertHook.exchange(hook);
}

void setSystemAlertTitle(SystemAlertTitle title) {
    alertTitle.store(title);
}

int32 showSystemAlert(const char16* text, int32 kind, int32 buttons) {
    if (buttons < kAlertOk || buttons > kAlertYesNoCancel) buttons = kAlertOk;
    const SystemAlertTitle titleOf = alertTitle.load();
    const char16* title = titleOf ? titleOf() : nullptr;
    if (!title) title = u"";
    int32 chosen;
    if (const SystemAlertHook hook = alertHook.load()) {
        chosen = hook(title, text ? text : u"", kind, buttons);
    } else {
        String message(text ? text : u"");
        message.toMultiByte(65001);
        String heading(title);
        heading.toMultiByte(65001);
        std::fprintf(stderr, "[alert] %s: %s\n", heading.text8() ? heading.text8() : "",
                     message.text8() ? message.text8() : "");
        chosen = defaultButton(buttons);
    }
    switch (chosen) {
    case kButtonOk:
    case kButtonYes:
        return 0;
    case kButtonRetry:
    case kButtonTryAgain:
        return 2;
    case kButtonNo:
        return 3;
    default:
        return 1;
    }
}

} // namespace Korvane
