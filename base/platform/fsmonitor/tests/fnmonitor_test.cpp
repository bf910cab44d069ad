#include "base/platform/fsmonitor/fnmonitor.h"

#include "base/core/messages/fmessenger.h"
#include "base/core/object/iptr.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/text/utf8text.h"
#include "base/os/net/osspawn.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

namespace fs = std::filesystem;
constexpr auto kPatience = std::chrono::seconds(20);

std::string text(const FPath* path) {
    return path ? toUtf8(path->getFullPathText()) : std::string("<none>");
}

IPtr<FNPath> folderPath(const fs::path& folder) {
    String native;
    native.assignFromUtf8(folder.string().c_str());
    return IPtr<FNPath>(new FNPath(native, FPath::kFolder), false);
}

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

struct Seen {
    int32 kind;
    std::string path;
    std::string oldPath;
    const FPath* folder;
    bool isFolder;
    std::thread::id thread;
};

class Listener : public IFileSystemListener {
public:
    void fileSystemChanged(FileSystemChange* change) override {
        seen.push_back(Seen{change->kind, text(change->path), change->oldPath ? text(change->oldPath) : std::string(),
                            change->folder, change->path && change->path->isFolder(), std::this_thread::get_id()});
        if (onChange) onChange();
    }
    bool has(int32 kind, const fs::path& path) const {
        for (const Seen& s : seen)
            if (s.kind == kind && s.path == path.string()) return true;
        return false;
    }
    int count(int32 kind, const fs::path& path) const {
        int n = 0;
        for (const Seen& s : seen)
            n += s.kind == kind && s.path == path.string();
        return n;
    }
    std::vector<Seen> seen;
    std::function<void()> onChange;
};

// Delivers posted messages until the condition holds; false when the patience runs out.
bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        FMessenger::instance()->dispatchMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits, without delivering, until the monitor has posted a change.
bool waitPosted(FNMonitor* monitor) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!FMessenger::instance()->hasMessages(monitor, "PathChanged")) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Counts the monitor threads made and ended.
class ThreadCounter : public IThreadObserver {
public:
    void threadCreated(FThread*) override { ++created; }
    void threadDestroyed(FThread*) override { ++destroyed; }
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
};

class FsMonMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { monitor = new FNMonitor; }
    void TearDown() override {
        monitor->release();
        FThread::setObserver(nullptr);
    }
    TestSupport::TemporaryFolder temporary;
    const fs::path root = temporary.path();
    FNMonitor* monitor = nullptr;
};

TEST_F(FsMonMonitorTest, ReportsAddRenameAndRemoveThroughTheMessenger) {
    Listener listener;
    IPtr<FNPath> folder = folderPath(root);
    ASSERT_TRUE(monitor->addPath(&listener, folder, 3));
    touch(root / "a.txt");
    // The change waits for the messenger; the listener hears nothing before delivery.
    ASSERT_TRUE(waitPosted(monitor));
    EXPECT_TRUE(listener.seen.empty());
    { std::ofstream(root / "a.txt", std::ios::app) << "written"; }
    fs::rename(root / "a.txt", root / "b.txt");
    fs::create_directory(root / "d");
    fs::remove(root / "b.txt");
    ASSERT_TRUE(pumpUntil([&] { return listener.has(FileSystemChange::kRemoved, root / "b.txt"); }));
    ASSERT_EQ(listener.seen.size(), 4u);
    const std::vector<std::pair<int32, fs::path>> expected{{FileSystemChange::kAdded, root / "a.txt"},
                                                           {FileSystemChange::kRenamed, root / "b.txt"},
                                                           {FileSystemChange::kAdded, root / "d"},
                                                           {FileSystemChange::kRemoved, root / "b.txt"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listener.seen[i].kind, expected[i].first) << i;
        EXPECT_EQ(listener.seen[i].path, expected[i].second.string()) << i;
        EXPECT_EQ(listener.seen[i].folder, folder.get()) << i;
        EXPECT_EQ(listener.seen[i].thread, std::this_thread::get_id()) << i; // not the monitor thread
    }
    EXPECT_EQ(listener.seen[1].oldPath, (root / "a.txt").string());
    EXPECT_TRUE(listener.seen[2].isFolder);
    EXPECT_FALSE(listener.seen[3].isFolder);
    EXPECT_TRUE(listener.seen[0].oldPath.empty());
    EXPECT_TRUE(monitor->removePath(&listener, nullptr));
}

TEST_F(FsMonMonitorTest, WatchesTheSubtreeOnlyWhenAsked) {
    fs::create_directories(root / "sub");
    Listener deep, flat;
    IPtr<FNPath> sub = folderPath(root / "sub");
    ASSERT_TRUE(monitor->addPath(&deep, folderPath(root), FNMonitor::kWatchSubtree));
    ASSERT_TRUE(monitor->addPath(&flat, sub, 0));
    fs::create_directory(root / "sub" / "new");
    touch(root / "sub" / "new" / "inner.txt");
    ASSERT_TRUE(pumpUntil([&] { return deep.has(FileSystemChange::kAdded, root / "sub" / "new" / "inner.txt"); }));
    ASSERT_TRUE(pumpUntil([&] { return flat.has(FileSystemChange::kAdded, root / "sub" / "new"); }));
    // The flat watch of "sub" saw nothing below its own folder.
    for (const Seen& s : flat.seen)
        EXPECT_EQ(s.path.find("inner.txt"), std::string::npos);
    monitor->removePath(&deep, nullptr);
    monitor->removePath(&flat, nullptr);
}

TEST_F(FsMonMonitorTest, ListenersOfOneFolderShareItsWatchAndEachHearsEveryChangeOnce) {
    fs::create_directories(root / "sub");
    Listener first, second;
    IPtr<FNPath> path1 = folderPath(root);
    IPtr<FNPath> path2 = folderPath(root); // equal, not the same object
    ASSERT_TRUE(monitor->addPath(&first, path1, FNMonitor::kWatchSubtree));
    ASSERT_TRUE(monitor->addPath(&second, path2, 0)); // the watch keeps the first flags
    touch(root / "sub" / "f");
    ASSERT_TRUE(pumpUntil([&] {
        return first.has(FileSystemChange::kAdded, root / "sub" / "f") &&
               second.has(FileSystemChange::kAdded, root / "sub" / "f");
    }));
    EXPECT_EQ(first.count(FileSystemChange::kAdded, root / "sub" / "f"), 1);
    EXPECT_EQ(second.count(FileSystemChange::kAdded, root / "sub" / "f"), 1);
    EXPECT_EQ(second.seen[0].folder, path1.get()); // the change names the watch's folder
    // The watch stays while one registration is left.
    EXPECT_TRUE(monitor->removePath(&first, path1));
    touch(root / "g");
    ASSERT_TRUE(pumpUntil([&] { return second.has(FileSystemChange::kAdded, root / "g"); }));
    EXPECT_FALSE(first.has(FileSystemChange::kAdded, root / "g"));
    EXPECT_TRUE(monitor->removePath(&second, nullptr));
}

TEST_F(FsMonMonitorTest, OneRemoveDropsEveryEqualRegistrationAndTheThreadComesBack) {
    ThreadCounter threads;
    FThread::setObserver(&threads);
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    Listener listener, witness;
    IPtr<FNPath> a = folderPath(root / "a");
    ASSERT_TRUE(monitor->addPath(&listener, a, 0));
    ASSERT_TRUE(monitor->addPath(&listener, a, 0));
    EXPECT_EQ(threads.created.load(), 1);
    EXPECT_TRUE(monitor->removePath(&listener, a));
    EXPECT_FALSE(monitor->removePath(&listener, a)); // nothing left
    EXPECT_FALSE(monitor->removePath(&listener, nullptr));
    EXPECT_EQ(threads.destroyed.load(), 1); // the last watch stopped the thread

    // With "a" closed, a change there is not reported before a later one of "b".
    ASSERT_TRUE(monitor->addPath(&witness, folderPath(root / "b"), 0));
    EXPECT_EQ(threads.created.load(), 2);
    touch(root / "a" / "unseen");
    touch(root / "b" / "marker");
    ASSERT_TRUE(pumpUntil([&] { return witness.has(FileSystemChange::kAdded, root / "b" / "marker"); }));
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_EQ(witness.seen.size(), 1u);
    EXPECT_TRUE(monitor->removePath(&witness, nullptr));
    EXPECT_EQ(threads.destroyed.load(), 2);
}

TEST_F(FsMonMonitorTest, ExcludedPathsAreNotDelivered) {
    fs::create_directories(root / "skip" / "deeper");
    Listener listener;
    String pattern;
    FNMonitor::makeExcludePattern(folderPath(root / "skip"), true, pattern);
    EXPECT_EQ(toUtf8(pattern), (root / "skip").string() + "/*");
    monitor->addExcludePattern(pattern.text16());
    String upper(pattern);
    upper.toUpper();
    monitor->addExcludePattern(upper.text16()); // the same text ignoring case: not added again
    ASSERT_TRUE(monitor->addPath(&listener, folderPath(root), FNMonitor::kWatchSubtree));
    touch(root / "skip" / "hidden.txt");
    touch(root / "skip" / "deeper" / "hidden2.txt");
    touch(root / "shown.txt");
    ASSERT_TRUE(pumpUntil([&] { return listener.has(FileSystemChange::kAdded, root / "shown.txt"); }));
    for (const Seen& s : listener.seen)
        EXPECT_EQ(s.path.find("hidden"), std::string::npos) << s.path;
    const std::string hidden = (root / "skip" / "x").string();
    String hiddenText;
    hiddenText.assignFromUtf8(hidden.c_str());
    hiddenText.toWideString(0);
    EXPECT_TRUE(monitor->isExcluded(hiddenText.text16()));
    monitor->removeExcludePattern(upper.text16()); // removes the one pattern
    EXPECT_FALSE(monitor->isExcluded(hiddenText.text16()));
    EXPECT_TRUE(monitor->removePath(&listener, nullptr));
}

TEST_F(FsMonMonitorTest, ExcludePatternsEscapeBackslashes) {
    const struct {
        const char16* folder;
        bool recursive;
        const char16* pattern;
        const char16* matching;
    } cases[] = {
        {u"/data/a\\b", true, u"/data/a\\\\b/*", u"/data/a\\b/c.wav"},
        {u"/data/plain", false, u"/data/plain", u"/data/plain"},
    };
    for (const auto& c : cases) {
        IPtr<FNPath> path(new FNPath(String(c.folder), FPath::kFolder), false);
        String pattern;
        FNMonitor::makeExcludePattern(path, c.recursive, pattern);
        EXPECT_EQ(std::u16string(pattern.text16()), std::u16string(c.pattern));
        monitor->addExcludePattern(pattern.text16());
        EXPECT_TRUE(monitor->isExcluded(c.matching));
        EXPECT_FALSE(monitor->isExcluded(u"/data/other"));
    }
}

TEST_F(FsMonMonitorTest, RefusesWhatCannotBeWatched) {
    Listener listener;
    touch(root / "file");
    EXPECT_FALSE(monitor->addPath(&listener, nullptr, 3));
    EXPECT_FALSE(monitor->addPath(nullptr, folderPath(root), 3));
    EXPECT_FALSE(monitor->addPath(&listener, folderPath(root / "missing"), 3));
    EXPECT_FALSE(monitor->addPath(&listener, folderPath(root / "file"), 3));
    EXPECT_FALSE(monitor->removePath(&listener, nullptr)); // nothing was registered
    FMessage other("Other");
    EXPECT_FALSE(monitor->notify(other));
    FMessage empty("PathChanged");
    EXPECT_TRUE(monitor->notify(empty));
}

TEST_F(FsMonMonitorTest, AListenerMayRemoveItsFoldersWhileHearingOfAChange) {
    Listener first, second;
    IPtr<FNPath> folder = folderPath(root);
    ASSERT_TRUE(monitor->addPath(&first, folder, 0));
    ASSERT_TRUE(monitor->addPath(&second, folder, 0));
    first.onChange = [&] { monitor->removePath(&second, nullptr); };
    touch(root / "f");
    ASSERT_TRUE(pumpUntil([&] { return !first.seen.empty(); }));
    EXPECT_TRUE(second.seen.empty()); // gone before its turn
    monitor->removePath(&first, nullptr);
}

TEST_F(FsMonMonitorTest, DestroyingTheMonitorDropsItsUndeliveredChanges) {
    Listener listener;
    ASSERT_TRUE(monitor->addPath(&listener, folderPath(root), 0));
    touch(root / "f");
    ASSERT_TRUE(waitPosted(monitor));
    FNMonitor* gone = monitor;
    monitor->release(); // with a watch still open
    monitor = new FNMonitor;
    EXPECT_FALSE(FMessenger::instance()->hasMessages(gone, nullptr));
    FMessenger::instance()->dispatchMessages();
    EXPECT_TRUE(listener.seen.empty());
}

// --- the same operations as seen by inotifywait ---

using Tagged = std::pair<std::string, std::string>; // "CREATE", "DELETE", "MOVED_FROM", "MOVED_TO"; full path

using TestSupport::hasProgram;

std::set<Tagged> readInotifywait(const fs::path& log) {
    std::set<Tagged> result;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        const std::string events = "," + line.substr(0, bar) + ",";
        for (const char* tag : {"CREATE", "DELETE", "MOVED_FROM", "MOVED_TO"})
            if (events.find("," + std::string(tag) + ",") != std::string::npos)
                result.emplace(tag, line.substr(bar + 1));
    }
    return result;
}

std::set<Tagged> tagged(const Listener& listener) {
    std::set<Tagged> result;
    for (const Seen& s : listener.seen) {
        if (s.kind == FileSystemChange::kAdded) result.emplace("CREATE", s.path);
        if (s.kind == FileSystemChange::kRemoved) result.emplace("DELETE", s.path);
        if (s.kind == FileSystemChange::kRenamed) {
            result.emplace("MOVED_FROM", s.oldPath);
            result.emplace("MOVED_TO", s.path);
        }
    }
    return result;
}

TEST_F(FsMonMonitorTest, ReportsWhatInotifywaitSees) {
    if (!hasProgram("inotifywait")) GTEST_SKIP() << "inotifywait is not installed";
    TestSupport::TemporaryFolder logFolder;
    const fs::path log = logFolder / "inotifywait.log";
    const fs::path tree = root / "tree";
    fs::create_directories(tree);
    int32 pid = 0;
    ASSERT_EQ(Os::Net::spawnProcess({"inotifywait", "-m", "-r", "-q", "-o", log.string(), "--format", "%e|%w%f", "-e",
                                     "create,delete,moved_from,moved_to", tree.string()},
                                    pid),
              0);
    Listener listener;
    ASSERT_TRUE(monitor->addPath(&listener, folderPath(tree), 3));
    auto bothSee = [&](const std::string& tag, const fs::path& path) {
        const Tagged wanted{tag, path.string()};
        return pumpUntil([&] { return readInotifywait(log).count(wanted) && tagged(listener).count(wanted); });
    };
    // inotifywait is ready once it reports a file made for the purpose.
    bool ready = false;
    for (int attempt = 0; attempt < 400 && !ready; ++attempt) {
        const fs::path probe = tree / ("ready" + std::to_string(attempt));
        touch(probe);
        for (int poll = 0; poll < 5 && !ready; ++poll) {
            ready = readInotifywait(log).count({"CREATE", probe.string()}) > 0;
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(ready);
    for (const auto& entry : fs::directory_iterator(tree))
        fs::remove(entry.path());
    ASSERT_TRUE(bothSee("DELETE", tree / "ready0"));

    fs::create_directory(tree / "kit");
    ASSERT_TRUE(bothSee("CREATE", tree / "kit"));
    touch(tree / "kit" / "kick.wav");
    fs::rename(tree / "kit" / "kick.wav", tree / "kit" / "snare.wav");
    fs::create_directory(tree / "kit" / "loops");
    ASSERT_TRUE(bothSee("CREATE", tree / "kit" / "loops"));
    touch(tree / "kit" / "loops" / "a.mid");
    ASSERT_TRUE(bothSee("CREATE", tree / "kit" / "loops" / "a.mid"));
    fs::rename(tree / "kit", tree / "drums");
    ASSERT_TRUE(bothSee("MOVED_TO", tree / "drums"));
    fs::rename(tree / "drums" / "loops" / "a.mid", tree / "a.mid");
    fs::remove(tree / "drums" / "snare.wav");
    fs::remove(tree / "a.mid");
    ASSERT_TRUE(bothSee("DELETE", tree / "a.mid"));
    EXPECT_EQ(Os::Net::stopProcess(pid), 0);

    auto withoutProbes = [](std::set<Tagged> seen) {
        std::erase_if(seen, [](const Tagged& t) { return t.second.find("/ready") != std::string::npos; });
        return seen;
    };
    const std::set<Tagged> ours = withoutProbes(tagged(listener));
    EXPECT_EQ(ours, withoutProbes(readInotifywait(log)));
    EXPECT_TRUE(ours.count({"MOVED_FROM", (tree / "drums" / "loops" / "a.mid").string()}));
    EXPECT_TRUE(ours.count({"DELETE", (tree / "drums" / "snare.wav").string()}));
    EXPECT_TRUE(monitor->removePath(&listener, nullptr));
}

TEST(FsMonShutDownTest, AfterTheShutDownProcedureThereIsNoMonitor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FNMonitor* monitor = FNMonitor::instance();
            bool ok = monitor && FNMonitor::instance() == monitor;
            Listener listener;
            ok = ok && monitor->addPath(&listener, folderPath(fs::temp_directory_path()), 0);
            OneTimeProcedure::runStartProcedures(100);
            OneTimeProcedure::runStopProcedures();
            ok = ok && FNMonitor::instance() == nullptr && FNMonitor::instance() == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Korvane
