#include "base/os/console/osconsole.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Korvane::Os {

namespace {

// Console colour bits (blue 1, green 2, red 4) to the terminal's colour numbers (red 1, green 2, blue 4).
int terminalColour(int bits) {
    return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

class TerminalDevice : public ConsoleDevice {
public:
    TerminalDevice() : output(::isatty(STDOUT_FILENO) || errno != EBADF), input(true) {}
    bool hasOutput() const override { return output; }
    bool hasInput() const override { return input; }

    int32_t write(const char16_t* text, int32_t length) override {
        if (!output || !text || length <= 0) return 0;
        int32_t columns = 80, rows = 25;
        getSize(columns, rows);
        std::string bytes;
        for (int32_t i = 0; i < length; i++) {
            char32_t c = text[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                i++;
            }
            appendUtf8(bytes, c);
            if (c == '\n') {
                x = 0;
                y++;
            } else if (c == '\r') {
                x = 0;
            } else if (++x >= columns) {
                x = 0;
                y++;
            }
        }
        if (!send(bytes)) return 0;
        return length;
    }
    bool getSize(int32_t& columns, int32_t& rows) override {
        if (!output) return false;
        winsize size{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
            columns = size.ws_col;
            rows = size.ws_row;
        } else {
            columns = 80;
            rows = 25;
        }
        return true;
    }
    bool getCursor(int32_t& cx, int32_t& cy) override {
        if (!output) return false;
        cx = x;
        cy = y;
        return true;
    }
    bool setCursor(int32_t cx, int32_t cy) override {
        if (!output) return false;
        x = cx;
        y = cy;
        return send("\x1b[" + std::to_string(cy + 1) + ";" + std::to_string(cx + 1) + "H");
    }
    void fillAttribute(int32_t, int32_t, int32_t, uint16_t attribute) override {
        // A terminal cannot recolour cells already written: the colour goes to what follows.
        setTextAttribute(attribute);
    }
    void fillCharacter(int32_t fx, int32_t fy, int32_t count, char16_t character) override {
        if (!output || count <= 0) return;
        const int32_t oldX = x, oldY = y;
        setCursor(fx, fy);
        std::u16string fill(static_cast<size_t>(count), character);
        write(fill.data(), count);
        setCursor(oldX, oldY);
    }
    void setTextAttribute(uint16_t attribute) override {
        if (output) send(attributeSequence(attribute));
    }
    bool getCursorShape(bool& visible, int32_t& size) override {
        if (!output) return false;
        visible = cursorVisible;
        size = cursorSize;
        return true;
    }
    void setCursorShape(bool visible, int32_t size) override {
        if (!output) return;
        cursorVisible = visible;
        cursorSize = size;
        send(visible ? "\x1b[?25h" : "\x1b[?25l");
    }
    bool readUnit(char16_t& unit) override {
        if (!input) return false;
        if (pendingLow) {
            unit = pendingLow;
            pendingLow = 0;
            return true;
        }
        unsigned char first = 0;
        if (!readByte(first)) return false;
        char32_t c = first;
        int more = first < 0x80 ? 0 : (first >> 5) == 6 ? 1 : (first >> 4) == 14 ? 2 : (first >> 3) == 30 ? 3 : -1;
        if (more < 0) {
            unit = 0xFFFD;
            return true;
        }
        c = more == 0 ? first : more == 1 ? (first & 0x1F) : more == 2 ? (first & 0x0F) : (first & 0x07);
        for (int i = 0; i < more; i++) {
            unsigned char next = 0;
            if (!readByte(next) || (next & 0xC0) != 0x80) {
                unit = 0xFFFD;
                return true;
            }
            c = (c << 6) | (next & 0x3F);
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            unit = static_cast<char16_t>(0xD800 + (c >> 10));
            pendingLow = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            unit = static_cast<char16_t>(c);
        }
        return true;
    }

private:
    bool send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool readByte(unsigned char& byte) {
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            return n == 1;
        }
    }

    bool output;
    bool input;
    int32_t x = 0, y = 0;
    bool cursorVisible = true;
    int32_t cursorSize = 25;
    char16_t pendingLow = 0;
};

} // namespace

ConsoleDevice* newStandardConsoleDevice() {
    return new TerminalDevice;
}

std::string attributeSequence(uint16_t attribute) {
    const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x0F;
    std::string text = "\x1b[0;3" + std::to_string(terminalColour(foreground & 7)) + ";4" +
                       std::to_string(terminalColour(background & 7));
    if (foreground & 8) text += ";1";
    return text + "m";
}

} // namespace Korvane::Os
