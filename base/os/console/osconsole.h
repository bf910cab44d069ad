// The text console of the process: its standard output and input as a grid of character cells with a
// cursor, colours and line input.
#pragma once

#include <cstdint>
#include <string>

namespace Korvane::Os {

// A console screen: cells in columns and rows, a cursor, cell colours as an attribute word (foreground
// bits 0-3: blue 1, green 2, red 4, intensity 8; background the same shifted left by 4).
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    virtual bool hasOutput() const = 0;
    virtual bool hasInput() const = 0;
    // Writes UTF-16 text at the cursor and moves the cursor past it (wrapping at the last column).
    // Answers the characters written.
    virtual int32_t write(const char16_t* text, int32_t length) = 0;
    virtual bool getSize(int32_t& columns, int32_t& rows) = 0;
    virtual bool getCursor(int32_t& x, int32_t& y) = 0;
    virtual bool setCursor(int32_t x, int32_t y) = 0;
    // Colours count cells from (x, y) onwards (row by row) with the attribute.
    virtual void fillAttribute(int32_t x, int32_t y, int32_t count, uint16_t attribute) = 0;
    // Puts the character into count cells from (x, y) onwards.
    virtual void fillCharacter(int32_t x, int32_t y, int32_t count, char16_t character) = 0;
    // The attribute later writes use.
    virtual void setTextAttribute(uint16_t attribute) = 0;
    // Cursor visibility and size (percent of a cell, 1 to 100).
    virtual bool getCursorShape(bool& visible, int32_t& size) = 0;
    virtual void setCursorShape(bool visible, int32_t size) = 0;
    // Reads one UTF-16 unit; false when there is no input or it ended.
    virtual bool readUnit(char16_t& unit) = 0;
};

// The process's terminal: standard output and input when they are open. Colours and cursor moves are
// sent as the terminal's control sequences (ECMA-48); the cursor position is followed from what was
// written (the terminal is not asked). Size comes from the terminal, 80 × 25 when it does not tell.
// Input is read as UTF-8 and handed out as UTF-16 units.
ConsoleDevice* newStandardConsoleDevice();

// The ECMA-48 colour selection for an attribute word ("\x1b[0;3x;4x[;1]m").
std::string attributeSequence(uint16_t attribute);

} // namespace Korvane::Os
