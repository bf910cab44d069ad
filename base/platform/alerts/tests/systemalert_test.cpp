#include "base/platform/alerts/systemalert.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

int32 nextAnswer = 0;
int32 seenButtons = -1;
int32 seenKind = -1;
std::u16string seenTitle;
std::u16string seenText;

int32 answering(const char16* title, const char16* text, int32 kind, int32 buttons) {
    seenTitle = title;
    seenText = text;
    seenKind = kind;
    seenButtons = buttons;
    return nextAnswer;
}

const char16* appTitle() {
    return u"Quill";
}

struct HookGuard {
    HookGuard() { setSystemAlertHook(&answering); }
    ~HookGuard() {
        setSystemAlertHook(nullptr);
        setSystemAlertTitle(nullptr);
    }
};

TEST(SystemAlert, AnswersByTheButtonChosen) {
    HookGuard guard;
    struct Case {
        int32 buttons;
        int32 chosen;
        int32 answer;
    };
    const Case cases[] = {
        {kAlertYesNo, kButtonNo, 3},
        {kAlertRetryCancel, kButtonRetry, 2},
        {kAlertOkCancel, kButtonClosed, 1},
        {kAlertOkCancel, kButtonCancel, 1},
        {kAlertYesNoCancel, kButtonYes, 0},
        {kAlertOk, kButtonOk, 0},
        {kAlertRetryCancel, kButtonTryAgain, 2},
    };
    for (const Case& c : cases) {
        nextAnswer = c.chosen;
        EXPECT_EQ(showSystemAlert(u"Disk full", kAlertWarning, c.buttons), c.answer) << c.buttons << " " << c.chosen;
        EXPECT_EQ(seenButtons, c.buttons);
    }
    EXPECT_EQ(seenText, u"Disk full");
    EXPECT_EQ(seenTitle, u""); // no application title
    setSystemAlertTitle(&appTitle);
    nextAnswer = kButtonOk;
    showSystemAlert(u"x", 9, 42);
    EXPECT_EQ(seenTitle, u"Quill");
    EXPECT_EQ(seenButtons, kAlertOk); // an unknown set is OK
    EXPECT_EQ(seenKind, 9);
}

TEST(SystemAlert, WithoutHookTheDefaultButtonAnswers) {
    setSystemAlertHook(nullptr);
    const struct {
        int32 buttons;
        int32 answer;
    } cases[] = {{kAlertOk, 0}, {kAlertOkCancel, 0}, {kAlertRetryCancel, 2}, {kAlertYesNo, 0}, {kAlertYesNoCancel, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(showSystemAlert(u"logged", kAlertInformation, c.buttons), c.answer) << c.buttons;
}

} // namespace
} // namespace Korvane
