#include "base/platform/console/fconsole.h"

#include "base/core/messages/fmessage.h"
#include "base/core/messages/fmessenger.h"
#include "base/core/values/cmstring.h"
#include "base/os/console/osconsole.h"

#include <cstdarg>
#include <new>

namespace Korvane {

//------------------------------------------------------------------------------------------------------
// FConsole

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FConsole, CmObject)

FConsole::~FConsole() {
    if (FMessenger* messenger = FMessenger::instance())
        messenger->removeMessages(static_cast<CmObject*>(this), nullptr);
}

tresult FConsole::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IConsoleWriter)
    return CmObject::queryInterface(queryIid, obj);
}

void FConsole::newLine() {
    consoleWrite(ConstString("\n"));
}

int32 FConsole::readLine(String& text) {
    text.assign8("");
    text.toWideString();
    for (;;) {
        const char16 unit = readChar();
        if (unit == 13) {
            readChar(); // the line feed
            break;
        }
        if (unit == 0) break;
        text.appendCharWide(unit);
    }
    return static_cast<int32>(text.length());
}

bool FConsole::isInteractive() {
    return false;
}

void FConsole::getConsoleSize(Point&) {}
void FConsole::clearConsole() {}
void FConsole::clearLine(int32) {}

void FConsole::setTextColor(int32 code) {
    foreground = code;
}

void FConsole::setBackgroundColor(int32 code) {
    background = code;
}

void FConsole::swapColors() {
    std::swap(foreground, background);
}

void FConsole::getCursorPosition(Point&) {}
void FConsole::setCursorPosition(const Point&) {}
void FConsole::showCursor(bool) {}

bool FConsole::isCursorVisible() {
    return true;
}

void FConsole::setCursorSize(int32) {}

int32 FConsole::consolePrintf(const char8* format, ...) {
    va_list args;
    va_start(args, format);
    String text;
    text.vprintf8(format, args);
    va_end(args);
    return consoleWrite(text);
}

tresult FConsole::writeText(const char8* text) {
    if (!text || !text[0]) return kResultOk;
    String copy(text);
    FMessenger* messenger = FMessenger::instance();
    if (!messenger) {
        consoleWrite(copy);
        return kResultOk;
    }
    auto* message = new (std::nothrow) FMessage("DeferWrite");
    auto* string = new (std::nothrow) CmString(copy);
    if (!message || !string) {
        if (message) message->release();
        if (string) string->release();
        return kResultOk;
    }
    message->setObject("CmString", string, true);
    messenger->postMessage(static_cast<CmObject*>(this), message, false, 0);
    return kResultOk;
}

int32 FConsole::handleDeferWrite(FMessage& message) {
    if (!message.hasName("DeferWrite")) return 0;
    auto* string = static_cast<CmString*>(message.getObject("CmString"));
    if (!string || !string->isTypeOf("CmString")) return -1;
    consoleWrite(*string);
    return 1;
}

bool FConsole::notify(FMessage& message) {
    if (message.hasName("DeferWrite")) return handleDeferWrite(message) > 0;
    return CmObject::notify(message);
}

//------------------------------------------------------------------------------------------------------
// FStdConsole

KR_IMPLEMENT_CMOBJECT(FStdConsole, FConsole)

FStdConsole::FStdConsole() : device(Os::newStandardConsoleDevice()) {}

FStdConsole::FStdConsole(Os::ConsoleDevice* device) : device(device) {}

FStdConsole::FStdConsole(const FStdConsole& other) : FConsole(), device(Os::newStandardConsoleDevice()) {
    foreground = other.foreground;
    background = other.background;
    updateAttribute();
}

FStdConsole::~FStdConsole() = default;

uint16 FStdConsole::colorBits(int32 code) {
    switch (code) {
    case 0:
        return 0;
    case 1:
        return 15;
    case 12:
    case 14:
        return 4;
    case 13:
        return 12;
    case 15:
    case 17:
        return 2;
    case 16:
        return 10;
    case 18:
    case 20:
        return 1;
    case 19:
        return 9;
    case 21:
    case 23:
        return 5;
    case 22:
        return 13;
    case 24:
    case 26:
        return 6;
    case 25:
        return 14;
    default:
        return code >= 2 && code <= 11 ? 7 : 0;
    }
}

bool FStdConsole::hasOutput() const {
    return device && device->hasOutput();
}

void FStdConsole::updateAttribute() {
    attribute = static_cast<uint16>(colorBits(foreground) | (colorBits(background) << 4));
    if (hasOutput()) device->setTextAttribute(attribute);
}

int32 FStdConsole::consoleWrite(const ConstString& text) {
    if (!hasOutput() || text.isEmpty()) return 0;
    String wide(text);
    wide.toWideString();
    int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0, columns = 0, rows = 0;
    device->getCursor(x1, y1);
    const int32 written = device->write(wide.text16(), static_cast<int32>(wide.length()));
    device->getCursor(x2, y2);
    if (x1 != x2 || y1 != y2) {
        device->getSize(columns, rows);
        device->fillAttribute(x1, y1, (y2 - y1) * columns + (x2 - x1), attribute);
    }
    return written;
}

char16 FStdConsole::readChar() {
    char16_t unit = 0;
    if (!device || !device->hasInput() || !device->readUnit(unit)) return 0;
    return unit;
}

bool FStdConsole::isInteractive() {
    return true;
}

void FStdConsole::getConsoleSize(Point& size) {
    size = Point{0, 0};
    if (hasOutput()) device->getSize(size.x, size.y);
}

void FStdConsole::clearConsole() {
    if (!hasOutput()) return;
    int32 columns = 0, rows = 0;
    device->getSize(columns, rows);
    device->fillCharacter(0, 0, columns * rows, u' ');
    device->fillAttribute(0, 0, columns * rows, attribute);
    device->setCursor(0, 0);
}

void FStdConsole::clearLine(int32 row) {
    if (!hasOutput()) return;
    int32 columns = 0, rows = 0;
    device->getSize(columns, rows);
    device->fillCharacter(0, row, columns, u' ');
    device->fillAttribute(0, row, columns, attribute);
    device->setCursor(0, row);
}

void FStdConsole::setTextColor(int32 code) {
    FConsole::setTextColor(code);
    updateAttribute();
}

void FStdConsole::setBackgroundColor(int32 code) {
    FConsole::setBackgroundColor(code);
    updateAttribute();
}

void FStdConsole::swapColors() {
    FConsole::swapColors();
    updateAttribute();
}

void FStdConsole::getCursorPosition(Point& position) {
    position = Point{0, 0};
    if (hasOutput()) device->getCursor(position.x, position.y);
}

void FStdConsole::setCursorPosition(const Point& position) {
    if (hasOutput()) device->setCursor(position.x, position.y);
}

void FStdConsole::showCursor(bool visible) {
    if (!hasOutput()) return;
    bool wasVisible = true;
    int32 size = 25;
    device->getCursorShape(wasVisible, size);
    device->setCursorShape(visible, size);
}

bool FStdConsole::isCursorVisible() {
    bool visible = false;
    int32 size = 0;
    return hasOutput() && device->getCursorShape(visible, size) && visible;
}

void FStdConsole::setCursorSize(int32 kind) {
    if (!hasOutput() || kind < 0 || kind > 2) return;
    bool visible = true;
    int32 size = 25;
    device->getCursorShape(visible, size);
    static const int32 sizes[] = {1, 50, 100};
    device->setCursorShape(visible, sizes[kind]);
}

int32 FStdConsole::consolePrintf(const char8* format, ...) {
    if (!hasOutput()) return 0;
    va_list args;
    va_start(args, format);
    String text;
    text.vprintf8(format, args);
    va_end(args);
    return consoleWrite(text);
}

//------------------------------------------------------------------------------------------------------
// ConsoleProgressHook

ConsoleProgressHook::ConsoleProgressHook(FConsole* console, int32 style, const ConstString& title)
    : console(console), style(style), title(title) {
    if (console) console->getCursorPosition(home);
}

void ConsoleProgressHook::begin() {
    if (nesting++ == 0) draw();
}

void ConsoleProgressHook::end() {
    if (--nesting == 0) {
        progress = 1.0;
        text.assign8("");
        draw();
    }
}

void ConsoleProgressHook::setText(const ConstString& newText) {
    text.assign(newText);
    draw();
}

void ConsoleProgressHook::setValue(int32 value) {
    setProgress(value / 100.0);
}

int32 ConsoleProgressHook::getValue() const {
    return static_cast<int32>(progress * 100.0 + 0.5);
}

void ConsoleProgressHook::step(int32 n) {
    setValue(getValue() + n);
}

void ConsoleProgressHook::setProgress(double normalized) {
    progress = normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized;
    draw();
}

void ConsoleProgressHook::draw() {
    if (!console) return;
    const double v = progress;
    if (style == kBar) {
        console->clearLine(home.y);
        Point size;
        console->getConsoleSize(size);
        const int32 w = size.x;
        const int32 length = static_cast<int32>(w * v + 0.5);
        String bar;
        bar.assignCharWide(static_cast<char16>(0x00DB), length);
        console->consoleWrite(bar);
        const int32 column = w / 2 - 4;
        console->setCursorPosition(Point{column, home.y});
        if (length > column) {
            console->swapColors();
            console->consolePrintf("%.2f %%", v * 100.0);
            console->swapColors();
        } else {
            console->consolePrintf("%.2f %%", v * 100.0);
        }
    } else if (style == kPercentLine) {
        console->clearLine(home.y);
        String titleText(title), valueText(text);
        console->consolePrintf("(%.2f %%) %s %s...", v * 100.0, titleText.text8() ? titleText.text8() : "",
                               valueText.text8() ? valueText.text8() : "");
    } else if (style == kSpinner) {
        static const char16 characters[] = u"|/-\\|/-\\";
        const char16 unit = characters[spinner % 8];
        spinner++;
        console->setCursorPosition(home);
        char16 one[2] = {unit, 0};
        console->consoleWrite(ConstString(one));
    }
}

} // namespace Korvane
