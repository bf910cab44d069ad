// The frameworks' text console: coloured output, cursor control and line input, and a progress hook that
// draws on it.
#pragma once

#include "base/core/geometry/point.h"
#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"
#include "base/io/files/uprogresshook.h"

#include <memory>

namespace Korvane {

namespace Os {
class ConsoleDevice;
}

// Writes 8-bit text to a console from any thread: the text reaches the console on the thread that
// delivers deferred messages (the user-interface thread), or at once when the process has no messenger.
class IConsoleWriter : public FUnknown {
public:
    static constexpr FUID iid{0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7};
    // Answers 0.
    virtual tresult writeText(const char8* text) = 0;
};

// A text console. Colour codes map to the console's colour bits (see FStdConsole); this base keeps the
// codes and leaves the screen to derived classes.
class FConsole : public CmObject, public IConsoleWriter {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FConsole, CmObject)

    FConsole() = default;
    // Cancels the deferred writes still pending for it.
    ~FConsole() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // Answers the characters written.
    virtual int32 consoleWrite(const ConstString& text) = 0;
    virtual void newLine();
    virtual char16 readChar() = 0;
    // Reads up to a carriage return (its line feed is consumed too) or the end of input; answers the
    // length.
    virtual int32 readLine(String& text);
    virtual bool isInteractive();
    virtual void getConsoleSize(Point& size);
    virtual void clearConsole();
    virtual void clearLine(int32 row);
    virtual void setTextColor(int32 code);
    virtual void setBackgroundColor(int32 code);
    virtual void swapColors();
    virtual void getCursorPosition(Point& position);
    virtual void setCursorPosition(const Point& position);
    virtual void showCursor(bool visible);
    virtual bool isCursorVisible();
    // 0: 1 % of a cell, 1: 50 %, 2: 100 %; other kinds keep the size.
    virtual void setCursorSize(int32 kind);
    // Formats with the string family's formatter and writes the result.
    virtual int32 consolePrintf(const char8* format, ...);

    // IConsoleWriter
    tresult writeText(const char8* text) override;
    // "DeferWrite" messages: 1 when written, -1 without their "CmString" attribute, 0 for other messages.
    bool notify(FMessage& message) override;
    int32 handleDeferWrite(FMessage& message);

    int32 getTextColor() const { return foreground; }
    int32 getBackgroundColor() const { return background; }

protected:
    int32 foreground = 7;
    int32 background = 0;
};

// The console on the process's standard output and input.
class FStdConsole : public FConsole {
public:
    KR_DECLARE_CMOBJECT(FStdConsole, FConsole)

    // On the process's own terminal.
    FStdConsole();
    // On the given device (the console owns it; null: no output and no input).
    explicit FStdConsole(Os::ConsoleDevice* device);
    // A console on a new standard device, with the same colours.
    FStdConsole(const FStdConsole& other);
    ~FStdConsole() override;

    // The console colour bits of a colour code (0 for unknown codes).
    static uint16 colorBits(int32 code);
    uint16 getAttribute() const { return attribute; }

    int32 consoleWrite(const ConstString& text) override;
    char16 readChar() override;
    bool isInteractive() override;
    void getConsoleSize(Point& size) override;
    void clearConsole() override;
    void clearLine(int32 row) override;
    void setTextColor(int32 code) override;
    void setBackgroundColor(int32 code) override;
    void swapColors() override;
    void getCursorPosition(Point& position) override;
    void setCursorPosition(const Point& position) override;
    void showCursor(bool visible) override;
    bool isCursorVisible() override;
    void setCursorSize(int32 kind) override;
    int32 consolePrintf(const char8* format, ...) override;

private:
    bool hasOutput() const;
    void updateAttribute();

    std::unique_ptr<Os::ConsoleDevice> device;
    uint16 attribute = 7;
};

// Shows progress on a console at the place the cursor was when the hook was made: a bar with the
// percentage (style 0), a percentage line with title and text (style 1) or a spinner (style 2).
class ConsoleProgressHook : public UProgressHook {
public:
    enum Style : int32 {
        kBar = 0,
        kPercentLine = 1,
        kSpinner = 2,
    };

    // The console is borrowed and must outlive the hook.
    ConsoleProgressHook(FConsole* console, int32 style, const ConstString& title);

    void begin() override;
    void end() override;
    void setText(const ConstString& text) override;
    // The progress as an integer from 0 to 100.
    void setValue(int32 value) override;
    int32 getValue() const override;
    void step(int32 n) override;
    // The progress as a normalized number from 0 to 1.
    void setProgress(double normalized);
    double getProgress() const { return progress; }

private:
    void draw();

    FConsole* console;
    int32 style;
    Point home;
    String title;
    String text;
    double progress = 0.0;
    int32 spinner = 0;
};

} // namespace Korvane
