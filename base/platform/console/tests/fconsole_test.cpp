#include "base/platform/console/fconsole.h"

#include "base/core/messages/fmessage.h"
#include "base/core/messages/fmessenger.h"
#include "base/core/values/cmstring.h"
#include "base/os/console/osconsole.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

// A screen buffer of cells with characters and attributes, a cursor and scripted input.
class ScreenDevice : public Os::ConsoleDevice {
public:
    ScreenDevice(int32_t columns, int32_t rows)
        : columns(columns), rows(rows), chars(columns * rows, u' '), attributes(columns * rows, 0) {}
    bool hasOutput() const override { return true; }
    bool hasInput() const override { return true; }
    int32_t write(const char16_t* text, int32_t length) override {
        for (int32_t i = 0; i < length; i++) {
            if (text[i] == u'\n') {
                x = 0;
                y++;
                continue;
            }
            if (y < rows) chars[y * columns + x] = text[i];
            if (++x >= columns) {
                x = 0;
                y++;
            }
        }
        return length;
    }
    bool getSize(int32_t& c, int32_t& r) override {
        c = columns;
        r = rows;
        return true;
    }
    bool getCursor(int32_t& cx, int32_t& cy) override {
        cx = x;
        cy = y;
        return true;
    }
    bool setCursor(int32_t cx, int32_t cy) override {
        x = cx;
        y = cy;
        return true;
    }
    void fillAttribute(int32_t fx, int32_t fy, int32_t count, uint16_t attribute) override {
        lastFill = count;
        for (int32_t i = 0; i < count && fy * columns + fx + i < columns * rows; i++)
            attributes[fy * columns + fx + i] = attribute;
    }
    void fillCharacter(int32_t fx, int32_t fy, int32_t count, char16_t c) override {
        for (int32_t i = 0; i < count && fy * columns + fx + i < columns * rows; i++)
            chars[fy * columns + fx + i] = c;
    }
    void setTextAttribute(uint16_t) override {}
    bool getCursorShape(bool& visible, int32_t& size) override {
        visible = cursorVisible;
        size = cursorSize;
        return true;
    }
    void setCursorShape(bool visible, int32_t size) override {
        cursorVisible = visible;
        cursorSize = size;
    }
    bool readUnit(char16_t& unit) override {
        if (next >= input.size()) return false;
        unit = input[next++];
        return true;
    }
    std::u16string row(int32_t r, int32_t from, int32_t count) const {
        return std::u16string(chars.begin() + r * columns + from, chars.begin() + r * columns + from + count);
    }
    uint16_t attributeAt(int32_t cx, int32_t cy) const { return attributes[cy * columns + cx]; }

    int32_t columns, rows, x = 0, y = 0, lastFill = -1;
    std::u16string chars;
    std::vector<uint16_t> attributes;
    bool cursorVisible = true;
    int32_t cursorSize = 25;
    std::u16string input;
    size_t next = 0;
};

struct Fixture {
    Fixture() : screen(new ScreenDevice(80, 25)), console(new FStdConsole(screen)) {}
    ~Fixture() { console->release(); }
    ScreenDevice* screen;
    FStdConsole* console;
};

TEST(PlatformConsole, ColourCodesMakeTheAttribute) {
    Fixture f;
    EXPECT_EQ(f.console->getAttribute(), 7);
    f.console->setTextColor(13);
    f.console->setBackgroundColor(18);
    EXPECT_EQ(f.console->getAttribute(), 12 + 16);
    f.console->swapColors();
    EXPECT_EQ(f.console->getAttribute(), 1 + 192);
    const int32 codes[] = {0, 1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, -1};
    const uint16 bits[] = {0, 15, 7, 7, 4, 12, 4, 2, 10, 2, 1, 9, 1, 5, 13, 5, 6, 14, 6, 0, 0};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; i++)
        EXPECT_EQ(FStdConsole::colorBits(codes[i]), bits[i]) << codes[i];
}

TEST(PlatformConsole, WritingColoursTheCellsItCovered) {
    Fixture f;
    EXPECT_EQ(f.console->consoleWrite(ConstString("ab")), 2);
    EXPECT_EQ(f.screen->lastFill, 2);
    f.console->setTextColor(13);
    f.console->setCursorPosition(Point{70, 3});
    const std::string hundred(100, 'x');
    EXPECT_EQ(f.console->consoleWrite(ConstString(hundred.c_str())), 100);
    Point cursor;
    f.console->getCursorPosition(cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 5);
    EXPECT_EQ(f.screen->lastFill, (5 - 3) * 80 + (10 - 70));
    EXPECT_EQ(f.screen->attributeAt(70, 3), 12);
    EXPECT_EQ(f.screen->attributeAt(9, 5), 12);
    EXPECT_EQ(f.screen->attributeAt(10, 5), 0);
    EXPECT_EQ(f.console->consoleWrite(ConstString("")), 0);
    Point size;
    f.console->getConsoleSize(size);
    EXPECT_EQ(size.x, 80);
    EXPECT_EQ(size.y, 25);
    f.console->setCursorSize(0);
    EXPECT_EQ(f.screen->cursorSize, 1);
    f.console->setCursorSize(7);
    EXPECT_EQ(f.screen->cursorSize, 1);
    f.console->showCursor(false);
    EXPECT_FALSE(f.console->isCursorVisible());
    EXPECT_EQ(f.screen->cursorSize, 1) << "visibility keeps the size";
}

TEST(PlatformConsole, ReadLineStopsAtTheCarriageReturn) {
    Fixture f;
    f.screen->input = u"abc\r\nrest";
    String line;
    EXPECT_EQ(f.console->readLine(line), 3);
    EXPECT_EQ(std::u16string(line.text16()), u"abc");
    EXPECT_EQ(f.console->readChar(), u'r') << "the line feed was consumed";
    EXPECT_EQ(f.console->readLine(line), 3) << "the end of input ends the line";
    EXPECT_EQ(f.console->readChar(), 0);

    FStdConsole* none = new FStdConsole(nullptr);
    EXPECT_EQ(none->consoleWrite(ConstString("x")), 0);
    EXPECT_EQ(none->readChar(), 0);
    Point p{5, 5};
    none->getCursorPosition(p);
    EXPECT_EQ(p.x, 0);
    EXPECT_FALSE(none->isCursorVisible());
    none->release();
}

TEST(PlatformConsole, BarHookDrawsBarAndPercentage) {
    Fixture f;
    f.console->setCursorPosition(Point{0, 2});
    ConsoleProgressHook hook(f.console, ConsoleProgressHook::kBar, ConstString("Copy"));
    hook.begin();
    hook.setProgress(0.455);
    EXPECT_EQ(f.screen->row(2, 0, 36), std::u16string(36, char16_t(0xDB)));
    EXPECT_EQ(f.screen->row(2, 36, 7), u"45.50 %");
    EXPECT_EQ(f.screen->attributeAt(36, 2), 7) << "normal colours: the bar does not reach the text";
    hook.setProgress(0.5);
    EXPECT_EQ(f.screen->row(2, 0, 36), std::u16string(36, char16_t(0xDB)));
    EXPECT_EQ(f.screen->row(2, 36, 7), u"50.00 %");
    EXPECT_EQ(f.screen->attributeAt(36, 2), 0x70) << "swapped colours over the bar";
    EXPECT_EQ(f.console->getAttribute(), 7) << "swapped back";
    hook.end();
    EXPECT_EQ(f.screen->row(2, 36, 8), u"100.00 %");
}

TEST(PlatformConsole, PercentLineAndSpinner) {
    Fixture f;
    ConsoleProgressHook line(f.console, ConsoleProgressHook::kPercentLine, ConstString("Saving"));
    line.begin();
    line.setText(ConstString("file.wav"));
    line.setValue(25);
    EXPECT_EQ(f.screen->row(0, 0, 28), u"(25.00 %) Saving file.wav...");

    f.console->setCursorPosition(Point{3, 4});
    ConsoleProgressHook spinner(f.console, ConsoleProgressHook::kSpinner, ConstString(""));
    std::u16string seen;
    for (int i = 0; i < 9; i++) {
        spinner.step(0);
        seen += f.screen->row(4, 3, 1);
    }
    EXPECT_EQ(seen, u"|/-\\|/-\\|");
}

TEST(PlatformConsole, DeferredWritesArriveThroughTheMessenger) {
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    Fixture f;
    IConsoleWriter* writer = nullptr;
    ASSERT_EQ(f.console->queryInterface(IConsoleWriter::iid.toTUID(), reinterpret_cast<void**>(&writer)), kResultOk);
    EXPECT_EQ(writer->writeText(""), kResultOk);
    EXPECT_FALSE(messenger->hasMessages(static_cast<CmObject*>(f.console), nullptr)) << "empty text: nothing";
    EXPECT_EQ(writer->writeText("later"), kResultOk);
    EXPECT_EQ(f.screen->row(0, 0, 5), u"     ") << "not before delivery";
    messenger->dispatchMessages();
    EXPECT_EQ(f.screen->row(0, 0, 5), u"later");
    writer->release();

    FMessage bare("DeferWrite");
    EXPECT_EQ(f.console->handleDeferWrite(bare), -1);
    FMessage other("Other");
    EXPECT_EQ(f.console->handleDeferWrite(other), 0);

    // A console destroyed with writes pending cancels them.
    FStdConsole* doomed = new FStdConsole(new ScreenDevice(10, 2));
    doomed->writeText("never");
    EXPECT_TRUE(messenger->hasMessages(static_cast<CmObject*>(doomed), nullptr));
    doomed->release();
    EXPECT_FALSE(messenger->hasMessages(nullptr, "DeferWrite"));
    messenger->dispatchMessages();
}

} // namespace
} // namespace Korvane
