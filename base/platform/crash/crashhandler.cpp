// The crash report writer.
#include "base/platform/crash/crashhandler.h"

#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/io/paths/fnpath.h"
#include "base/os/crash/oscrash.h"
#include "base/platform/crash/crashhookservice.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace Korvane {

namespace {

constexpr uint32 kPathSize = 4096;
constexpr uint32 kPieceSize = 1024;
constexpr uint32 kBreakpoint = 0x80000003;
constexpr uint32 kSingleStep = 0x80000004;
// The code a program that ends itself (abort) is reported with; its name is the system's text.
constexpr uint32 kFatalAppExit = 0x40000015;

constexpr const char8* kDoubleLine = "\r\n===================================================================\r\n";
constexpr const char8* kDashedLine = "-------------------------------------------------------------------\r\n";

// Everything a report needs, prepared when the handler is installed.
struct CrashState {
    char8 executablePath[kPathSize];
    char8 reportFileName[kPathSize];
    char8 dataFolder[kPathSize];
    char8 applicationFolder[kPathSize];
    char8 dumpFolder[kPathSize];
    char8 reportPath[kPathSize]; // empty when no data folder is known
    char8 heading[kPieceSize];   // application name, version and build
    char8 applicationName[kPieceSize];
    char8 timestampBlock[kPathSize + kPieceSize];
};

CrashState crashState;
std::atomic<bool> handlerInstalled{false};
std::atomic<bool> writingReport{false};
std::atomic<bool> promptsSuppressed{false};
std::atomic<CrashPromptFunction> promptFunction{nullptr};

struct CodeName {
    uint32 code;
    const char8* name;
};

constexpr CodeName kCodeNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

uint32 exceptionCodeOf(Os::CrashKind kind) {
    switch (kind) {
    case Os::CrashKind::accessViolation:
        return 0xC0000005;
    case Os::CrashKind::misalignment:
        return 0x80000002;
    case Os::CrashKind::pageError:
        return 0xC0000006;
    case Os::CrashKind::illegalInstruction:
        return 0xC000001D;
    case Os::CrashKind::privilegedInstruction:
        return 0xC0000096;
    case Os::CrashKind::intDivideByZero:
        return 0xC0000094;
    case Os::CrashKind::intOverflow:
        return 0xC0000095;
    case Os::CrashKind::floatDivideByZero:
        return 0xC000008E;
    case Os::CrashKind::floatOverflow:
        return 0xC0000091;
    case Os::CrashKind::floatUnderflow:
        return 0xC0000093;
    case Os::CrashKind::floatInexact:
        return 0xC000008F;
    case Os::CrashKind::floatInvalid:
        return 0xC0000090;
    case Os::CrashKind::floatSubscript:
        return 0xC000008C;
    case Os::CrashKind::abort:
        return kFatalAppExit;
    case Os::CrashKind::other:
        break;
    }
    return 0;
}

// Copies a text into a fixed buffer, cut to fit.
void copyText(char8* target, uint32 size, const std::string& text) {
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(target, text.data(), length);
    target[length] = 0;
}

// One piece of a report, formatted into a fixed buffer and written with one write call. Formats only
// what the report needs; never allocates.
class Piece {
public:
    Piece& text(const char8* value) {
        for (const char8* p = value ? value : ""; *p && length < sizeof(buffer); ++p)
            buffer[length++] = *p;
        return *this;
    }
    // Hexadecimal, at least width digits padded with pad.
    Piece& hex(uint64 value, int32 width, bool upper, char8 pad = '0') {
        const char8* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char8 reversed[16];
        int32 count = 0;
        do {
            reversed[count++] = digits[value & 0xF];
            value >>= 4;
        } while (value && count < 16);
        for (int32 i = count; i < width; ++i)
            put(pad);
        while (count > 0)
            put(reversed[--count]);
        return *this;
    }
    // Decimal, at least minDigits digits padded with zeros.
    Piece& decimal(int64 value, int32 minDigits = 1) {
        uint64 magnitude = value < 0 ? 0 - static_cast<uint64>(value) : static_cast<uint64>(value);
        if (value < 0) put('-');
        char8 reversed[20];
        int32 count = 0;
        do {
            reversed[count++] = static_cast<char8>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude && count < 20);
        for (int32 i = count; i < minDigits; ++i)
            put('0');
        while (count > 0)
            put(reversed[--count]);
        return *this;
    }
    void writeTo(int32 file) {
        Os::writeReportBytes(file, buffer, length);
        length = 0;
    }

private:
    void put(char8 c) {
        if (length < sizeof(buffer)) buffer[length++] = c;
    }

    char8 buffer[kPieceSize];
    size_t length = 0;
};

void writeCrashReport(int32 file, const ExceptionPointers* pointers) {
    const ExceptionRecord* record = pointers ? pointers->record : nullptr;
    const uint32 code = record ? record->code : 0;
    const uint64 address = record ? record->address : 0;
    Piece piece;

    piece.text(kDoubleLine).writeTo(file);

    Os::CrashTime now;
    Os::localTimeNow(now);
    piece.text(crashState.heading).text(" - ");
    piece.decimal(now.day).text(".").decimal(now.month).text(".").decimal(now.year, 4).text(" ");
    piece.decimal(now.hour).text(":").decimal(now.minute, 2).text("\r\n").writeTo(file);

    piece.text(kDashedLine).writeTo(file);

    if (crashState.timestampBlock[0])
        Os::writeReportBytes(file, crashState.timestampBlock, std::strlen(crashState.timestampBlock));

    piece.text("Exception code: ").hex(code, 8, true).text(" ");
    piece.text(exceptionName(code, record ? record->systemText : nullptr)).text("\r\n").writeTo(file);

    char8 module[kPieceSize / 2];
    uint32 section = 0;
    uint64 offset = 0;
    if (!Os::mappedFileOf(address, module, sizeof(module), section, offset)) {
        module[0] = 0;
        section = 0;
        offset = 0;
    }
    piece.text("Fault address:  ").hex(address & 0xFFFFFFFFu, 8, true).text(" ");
    piece.hex(section, 2, true).text(":").hex(offset & 0xFFFFFFFFu, 8, true).text(" ").text(module);
    piece.text("\r\n").writeTo(file);

    // The code at the fault; bytes that cannot be read show as "??".
    piece.text("Bytes at CS:EIP:\r\n").writeTo(file);
    uint8 bytes[32];
    const bool readable = Os::readMemory(address, bytes, sizeof(bytes));
    for (int32 line = 0; line < 2; ++line) {
        for (int32 i = 0; i < 16; ++i) {
            if (i > 0) piece.text(" ");
            if (readable)
                piece.hex(bytes[line * 16 + i], 2, false);
            else
                piece.text("??");
        }
        piece.text("\r\n").writeTo(file);
    }
    piece.text("\r\n").writeTo(file);
}

// The fatal signal, as a fault of the report's table.
void onCrashSignal(const Os::CrashSignal& crash) {
    ExceptionRecord record;
    record.code = exceptionCodeOf(crash.kind);
    record.address = crash.instructionAddress;
    record.dataAddress = crash.dataAddress;
    record.signal = crash.signal;
    record.systemText = crash.description;
    ExceptionPointers pointers;
    pointers.record = &record;
    pointers.context = crash.context;
    crashReportFilter(&pointers);
}

// The path the next report goes to, with its folders made; null when none is known.
const char8* prepareReportPath() {
    if (crashState.reportPath[0]) {
        Os::makeFolder(crashState.dataFolder);
        if (!Os::pathExists(crashState.applicationFolder)) Os::makeFolder(crashState.applicationFolder);
        if (!Os::pathExists(crashState.dumpFolder)) Os::makeFolder(crashState.dumpFolder);
        return crashState.reportPath;
    }
    return crashState.reportFileName[0] ? crashState.reportFileName : nullptr;
}

String fromUtf8Text(const char8* text) {
    String result;
    result.assignFromUtf8(text);
    result.toWideString(0);
    return result;
}

} // namespace

bool makeReportFileName(const char8* programPath, char8* result, uint32 size) {
    if (!result || size == 0) return false;
    result[0] = 0;
    std::string name = programPath ? programPath : "";
    if (name.empty()) return true;
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && name.size() - dot - 1 >= 3)
        name = name.substr(0, dot + 1) + "LOG";
    else
        name += ".LOG";
    if (name.size() + 1 > size) return false;
    std::memcpy(result, name.c_str(), name.size() + 1);
    return true;
}

const char8* exceptionName(uint32 code, const char8* systemText) {
    for (const CodeName& entry : kCodeNames)
        if (entry.code == code) return entry.name;
    return systemText ? systemText : "";
}

CrashHandler::CrashHandler(const char8* applicationName, const char8* version, const char8* build) {
    bool expected = false;
    if (!handlerInstalled.compare_exchange_strong(expected, true)) return;
    CrashHookService::instance();

    const std::string executable = Os::executablePath();
    copyText(crashState.executablePath, kPathSize, executable);
    if (!makeReportFileName(crashState.executablePath, crashState.reportFileName, kPathSize))
        crashState.reportFileName[0] = 0;

    // The program's file name without its extension names the application unless it is given.
    std::string name = applicationName ? applicationName : "";
    if (!applicationName) {
        const size_t slash = executable.rfind('/');
        name = slash == std::string::npos ? executable : executable.substr(slash + 1);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
    }
    copyText(crashState.applicationName, kPieceSize, name);
    const std::string heading = name + " " + (version ? version : "") + " Build " + (build ? build : "");
    copyText(crashState.heading, kPieceSize, heading);

    // The file's modification time stands for the link time of the program.
    const int64 stamp = Os::fileModificationTime(crashState.executablePath);
    const std::string stampText = Os::timeText(stamp);
    crashState.timestampBlock[0] = 0;
    if (!stampText.empty()) {
        std::snprintf(crashState.timestampBlock, sizeof(crashState.timestampBlock), "Timestamp is %8x (%s)\r\n%s\r\n%s",
                      static_cast<uint32>(stamp), stampText.c_str(), crashState.executablePath, kDashedLine);
    }

    // Reports go to the CrashDumps folder of the application's data folder.
    const std::string folder =
        toUtf8(FNPath::getSpecialFolder(FNPath::SpecialFolder::ApplicationData).getFullPathText());
    crashState.reportPath[0] = 0;
    if (!folder.empty() && folder[0] == '/' && crashState.reportFileName[0]) {
        const size_t slash = folder.rfind('/');
        copyText(crashState.dataFolder, kPathSize, slash > 0 ? folder.substr(0, slash) : std::string("/"));
        copyText(crashState.applicationFolder, kPathSize, folder);
        const std::string dumps = (folder == "/" ? std::string() : folder) + "/CrashDumps";
        copyText(crashState.dumpFolder, kPathSize, dumps);
        const std::string fileName = crashState.reportFileName;
        const std::string path = dumps + "/" + fileName.substr(fileName.rfind('/') + 1);
        if (path.size() < kPathSize) copyText(crashState.reportPath, kPathSize, path);
    }

    installed = Os::installCrashHandler(&onCrashSignal);
    if (!installed) handlerInstalled.store(false);
}

CrashHandler::~CrashHandler() {
    if (!installed) return;
    Os::removeCrashHandler();
    handlerInstalled.store(false);
}

const char8* CrashHandler::getReportFileName() {
    return handlerInstalled.load() ? crashState.reportFileName : "";
}

const char8* CrashHandler::getReportPath() {
    if (!handlerInstalled.load()) return "";
    return crashState.reportPath[0] ? crashState.reportPath : crashState.reportFileName;
}

int32 crashReportFilter(ExceptionPointers* pointers) {
    if (ICrashHook* hook = CrashHookService::currentHook()) {
        hook->onCrash(pointers);
        return kExceptionExecuteHandler;
    }
    if (!handlerInstalled.load()) return kExceptionExecuteHandler;
    // A report started while another is being written is skipped.
    if (writingReport.exchange(true)) return kExceptionExecuteHandler;
    if (const char8* path = prepareReportPath()) {
        const int32 file = Os::openReportFile(path);
        if (file >= 0) {
            writeCrashReport(file, pointers);
            Os::closeReportFile(file);
        }
    }
    writingReport.store(false);
    return kExceptionExecuteHandler;
}

int32 crashPromptFilter(ExceptionPointers* pointers) {
    ICrashHook* hook = CrashHookService::currentHook();
    if (hook) hook->onCrash(pointers);
    const uint32 code = pointers && pointers->record ? pointers->record->code : 0;
    if (code == kBreakpoint || code == kSingleStep || promptsSuppressed.load()) return kExceptionExecuteHandler;
    crashReportFilter(pointers);

    const String application = fromUtf8Text(handlerInstalled.load() ? crashState.applicationName : "");
    const String reportPath = fromUtf8Text(CrashHandler::getReportPath());
    String prompt;
    prompt.printfWide(u"A serious problem has occurred: Please try to save your project under another name and then "
                      u"restart %s. If this problem persists please contact Korvane Technical Support with a "
                      u"description of what you do to create this problem, and the created file %s.",
                      application.text16(), reportPath.text16());
    prompt.appendFromWide(u"\n\n");
    prompt.appendFromWide(u"Click 'OK' to be informed about further occurences of serious problems, or 'Cancel' to "
                          u"suppress these warnings in case of cascading warnings!");
    const CrashPromptFunction show = promptFunction.load();
    if (show && !show(prompt.text16())) promptsSuppressed.store(true);
    return kExceptionExecuteHandler;
}

void setCrashPromptFunction(CrashPromptFunction function) {
    promptFunction.store(function);
}

bool crashPromptsSuppressed() {
    return promptsSuppressed.load();
}

} // namespace Korvane
