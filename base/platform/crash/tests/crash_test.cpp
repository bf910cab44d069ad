// The crash report writer: report names, exception names, the hook service, reports written by a real
// fault in a child process, and the guarded-dispatch filter with its prompt.
#include "base/core/object/classfactory.h"
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/io/paths/fnpath.h"
#include "base/os/crash/oscrash.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/platform/crash/crashhandler.h"
#include "base/platform/crash/crashhookservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Korvane {
namespace {

namespace fs = std::filesystem;

const std::string kDoubleLine = "===================================================================";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string regexEscaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// A temporary user data folder for the reports of one test. The child processes take it as their
// $XDG_DATA_HOME; this process keeps its own environment and special folders.
class CrashDataHome {
public:
    CrashDataHome() {
        // The application's folder is named after the program file, without its extension.
        const std::string program = Os::executablePath();
        std::string name = program.substr(program.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        appFolder = (root / name).string();
        char8 reportName[4096];
        makeReportFileName(program.c_str(), reportName, sizeof(reportName));
        const std::string full = reportName;
        reportPath = (fs::path(appFolder) / "CrashDumps" / full.substr(full.rfind('/') + 1)).string();
    }

    // In the child: $XDG_DATA_HOME points to the temporary folder. When this program asked for its data
    // folder before (the whole test program in one process), that answer is kept, so the folder is then
    // set directly.
    void useInChild() const {
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        const std::string folder =
            toUtf8(FNPath::getSpecialFolder(FNPath::SpecialFolder::ApplicationData).getFullPathText());
        if (folder != appFolder)
            FNPath::setSpecialFolder(FNPath::SpecialFolder::ApplicationData,
                                     FNPath(String(appFolder.c_str()), FNPath::kFolder));
    }

    TestSupport::TemporaryFolder temporary;
    const fs::path root = temporary.path();
    std::string appFolder;
    std::string reportPath;
};

// Child bodies report failed checks through their exit code.
[[noreturn]] void failWith(int code) {
    std::_Exit(code);
}

void crashByAccessViolation(void* home) {
    static_cast<const CrashDataHome*>(home)->useInChild();
    CrashHandler handler("CrashTest", "1.2", "345");
    if (!handler.isInstalled()) failWith(3);
    volatile std::uintptr_t invalid = 16;
    *reinterpret_cast<volatile int*>(invalid) = 1;
    failWith(4);
}

void crashByAbort(void* home) {
    static_cast<const CrashDataHome*>(home)->useInChild();
    CrashHandler handler("CrashTest", "1.2", "345");
    if (!handler.isInstalled()) failWith(3);
    std::abort();
}

TEST(CrashReportName, ExtensionBecomesLog) {
    struct Case {
        const char8* path;
        const char8* name;
    };
    const Case cases[] = {
        {"/opt/tools/Tool.exe", "/opt/tools/Tool.LOG"},
        {"/opt/tools/Tool.binary", "/opt/tools/Tool.LOG"},
        {"/opt/tools/Tool.ex", "/opt/tools/Tool.ex.LOG"}, // never the program itself
        {"/usr/bin/quillet", "/usr/bin/quillet.LOG"},
        {"/home/u/.local/bin/quillet", "/home/u/.local/bin/quillet.LOG"}, // dots of folders do not count
        {"/opt/my.dir/tool", "/opt/my.dir/tool.LOG"},
        {"Tool.exe", "Tool.LOG"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char8 result[64];
        ASSERT_TRUE(makeReportFileName(c.path, result, sizeof(result))) << c.path;
        EXPECT_STREQ(result, c.name) << c.path;
    }
    char8 small[8];
    EXPECT_FALSE(makeReportFileName("/usr/bin/quillet", small, sizeof(small)));
}

TEST(CrashReportName, ExceptionNames) {
    EXPECT_STREQ(exceptionName(0xC0000005), "ACCESS_VIOLATION");
    EXPECT_STREQ(exceptionName(0x80000001), "GUARD_PAGE");
    EXPECT_STREQ(exceptionName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_STREQ(exceptionName(0xC0000094, "ignored"), "INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(exceptionName(0x40000015, "Aborted"), "Aborted");
    EXPECT_STREQ(exceptionName(0x12345678), "");
}

TEST(CrashReport, AccessViolationInAChildWritesOneReport) {
    CrashDataHome home;
    Os::ChildOutcome outcome;
    ASSERT_TRUE(Os::runInChildProcess(&crashByAccessViolation, &home, outcome));
    ASSERT_TRUE(outcome.signaled) << "exit code " << outcome.exitCode;
    EXPECT_EQ(outcome.signal, Os::signalNumber(Os::CrashKind::accessViolation));

    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(fs::path(home.reportPath).parent_path()))
        reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].string(), home.reportPath);

    const std::string report = fileText(home.reportPath);
    EXPECT_EQ(countOf(report, kDoubleLine), 1u);
    const std::string executable = regexEscaped(Os::executablePath());
    const std::string dashes(67, '-');
    const std::regex layout(
        "\r\n" + kDoubleLine + "\r\n" + R"(CrashTest 1\.2 Build 345 - \d{1,2}\.\d{1,2}\.\d{4} \d{1,2}:\d{2}\r\n)" +
        dashes + "\r\n" + R"(Timestamp is [ 0-9a-f]{8} \([A-Z][a-z]{2} [A-Z][a-z]{2} .+ \d{4}\)\r\n)" + executable +
        "\r\n" + dashes + "\r\n" +
        "Exception code: C0000005 ACCESS_VIOLATION\r\n"
        R"(Fault address:  [0-9A-F]{8} [0-9A-F]{2}:[0-9A-F]{8} )" +
        executable + "\r\n" + "Bytes at CS:EIP:\r\n" + R"((([0-9a-f]{2} ){15}[0-9a-f]{2}\r\n){2})" + "\r\n");
    EXPECT_TRUE(std::regex_match(report, layout)) << report;
    // The fault lies in the program's code: a mapping of the program file, not section 00.
    const std::string fault = report.substr(report.find("Fault address:  ") + 16, 20);
    EXPECT_NE(fault.substr(9, 2), "00") << fault;
}

TEST(CrashReport, ASecondCrashAppendsASecondReport) {
    CrashDataHome home;
    Os::ChildOutcome first;
    ASSERT_TRUE(Os::runInChildProcess(&crashByAccessViolation, &home, first));
    Os::ChildOutcome second;
    ASSERT_TRUE(Os::runInChildProcess(&crashByAbort, &home, second));
    ASSERT_TRUE(second.signaled);
    EXPECT_EQ(second.signal, Os::signalNumber(Os::CrashKind::abort));

    const std::string report = fileText(home.reportPath);
    EXPECT_EQ(countOf(report, kDoubleLine), 2u);
    EXPECT_EQ(report.find("\r\n" + kDoubleLine), 0u);
    const size_t secondStart = report.find("\r\n" + kDoubleLine, 1);
    ASSERT_NE(secondStart, std::string::npos);
    EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos);
    // An abort is named by the system's text for the signal.
    EXPECT_NE(report.find("Exception code: 40000015 Aborted\r\n", secondStart), std::string::npos) << report;
}

// ---- Guarded dispatch, run in child processes: the prompt's decision and the hook last for the life of
// the process. ----

std::atomic<int> promptCalls{0};
std::u16string lastPrompt;
bool promptAnswer = true;

bool recordPrompt(const char16* text) {
    ++promptCalls;
    lastPrompt = text ? text : u"";
    return promptAnswer;
}

ExceptionPointers pointersFor(ExceptionRecord& record) {
    ExceptionPointers pointers;
    pointers.record = &record;
    return pointers;
}

void promptFilterChild(void* argument) {
    const auto* run = static_cast<const CrashDataHome*>(argument);
    run->useInChild();
    setCrashPromptFunction(&recordPrompt);
    ExceptionRecord fault;
    fault.code = 0xC0000005;
    ExceptionPointers pointers = pointersFor(fault);

    // Without a handler no report can be written; the prompt names no file.
    if (crashPromptFilter(&pointers) != kExceptionExecuteHandler) failWith(10);
    if (promptCalls != 1 || fs::exists(run->reportPath)) failWith(11);
    if (lastPrompt.find(u"and the created file .") == std::u16string::npos) failWith(12);

    CrashHandler handler("PromptTest");
    if (!handler.isInstalled()) failWith(13);
    // A second handler does not take over.
    CrashHandler second;
    if (second.isInstalled()) failWith(14);

    // Breakpoints and single steps are handled silently.
    ExceptionRecord breakpoint;
    breakpoint.code = 0x80000003;
    ExceptionPointers quiet = pointersFor(breakpoint);
    if (crashPromptFilter(&quiet) != kExceptionExecuteHandler) failWith(15);
    breakpoint.code = 0x80000004;
    crashPromptFilter(&quiet);
    if (promptCalls != 1 || fs::exists(run->reportPath)) failWith(16);

    // A fault: a report and the prompt; Cancel suppresses later prompts and reports.
    promptAnswer = false;
    if (crashPromptFilter(&pointers) != kExceptionExecuteHandler) failWith(17);
    if (promptCalls != 2 || !fs::exists(run->reportPath)) failWith(18);
    if (lastPrompt.find(u"restart PromptTest.") == std::u16string::npos) failWith(19);
    String expectedPath;
    expectedPath.assignFromUtf8(run->reportPath.c_str());
    expectedPath.toWideString(0);
    if (lastPrompt.find(std::u16string(u"the created file ") + expectedPath.text16() + u".\n\nClick 'OK'") ==
        std::u16string::npos)
        failWith(20);
    if (!crashPromptsSuppressed()) failWith(21);
    const std::string once = fileText(run->reportPath);
    crashPromptFilter(&pointers);
    if (promptCalls != 2 || fileText(run->reportPath) != once) failWith(22);
    if (countOf(once, kDoubleLine) != 1) failWith(23);
    // The report of a synthetic fault at address 0: no module, unreadable bytes.
    if (once.find("Fault address:  00000000 00:00000000 \r\n") == std::string::npos) failWith(24);
    if (once.find("?? ?? ??") == std::string::npos) failWith(25);
    failWith(0);
}

TEST(CrashPrompt, BreakpointsCancelAndNoHandler) {
    CrashDataHome home;
    Os::ChildOutcome outcome;
    ASSERT_TRUE(Os::runInChildProcess(&promptFilterChild, &home, outcome));
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
}

struct CountingHook : ICrashHook {
    int32 onCrash(ExceptionPointers* pointers) override {
        if (pointers && pointers->record && pointers->record->code == 0xC0000094) ++calls;
        return 0;
    }
    int calls = 0;
};

void hookChild(void* argument) {
    const auto* run = static_cast<const CrashDataHome*>(argument);
    run->useInChild();
    setCrashPromptFunction(&recordPrompt);
    // The service is reached by creating its class identifier.
    FObject* made = ClassFactory::instance()->createInstance(ICrashHookService::iid.toTUID());
    if (!made) failWith(30);
    void* answer = nullptr;
    if (made->queryInterface(ICrashHookService::iid.toTUID(), &answer) != kResultOk || !answer) failWith(31);
    auto* service = static_cast<ICrashHookService*>(answer);
    if (service->addRef() != 1 || service->release() != 1 || made->release() != 1) failWith(32);
    if (static_cast<FObject*>(&CrashHookService::instance()) != made) failWith(33);

    static CountingHook hook;
    static CountingHook other;
    if (!service->setCrashHook(&hook)) failWith(34);
    if (service->setCrashHook(&other)) failWith(35);
    if (CrashHookService::instance().getCrashHook() != &hook) failWith(36);

    CrashHandler handler("HookTest");
    ExceptionRecord fault;
    fault.code = 0xC0000094;
    ExceptionPointers pointers = pointersFor(fault);
    crashPromptFilter(&pointers);
    if (hook.calls != 2 || other.calls != 0) failWith(37);
    if (fs::exists(run->reportPath)) failWith(38);
    if (promptCalls != 1) failWith(39); // the prompt is still shown
    crashReportFilter(&pointers);
    if (hook.calls != 3 || fs::exists(run->reportPath)) failWith(40);
    failWith(0);
}

TEST(CrashPrompt, HookIsCalledTwiceAndNoReportIsWritten) {
    CrashDataHome home;
    Os::ChildOutcome outcome;
    ASSERT_TRUE(Os::runInChildProcess(&hookChild, &home, outcome));
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(CrashHookRegistry, ServiceIsRegisteredUnderItsIdentifier) {
    const MetaClass* record = ClassFactory::instance()->findClassById(ICrashHookService::iid.toTUID());
    ASSERT_NE(record, nullptr);
    void* answer = &answer;
    EXPECT_EQ(CrashHookService::instance().queryInterface(FUID(1, 2, 3, 4).toTUID(), &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);
}

} // namespace
} // namespace Korvane
