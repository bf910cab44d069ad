#include "base/os/fsmonitor/osfsmonitor.h"
#include "base/os/net/osspawn.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace Korvane::Os {
namespace {

namespace fs = std::filesystem;
using Seen = std::pair<int32_t, std::string>; // action, name relative to the tree's root
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Reads a watcher's events and keeps them for the checks.
class Reader {
public:
    explicit Reader(FsWatcher& watcher) : watcher(watcher) {}

    // Reads until the predicate holds for what was read, or the patience runs out; the predicate's result.
    bool readUntil(const std::function<bool(const std::vector<FsEvent>&)>& done) {
        const auto end = Clock::now() + kPatience;
        while (!done(events)) {
            if (Clock::now() > end) return false;
            if (watcher.readEvents(events, 100) == FsWatcher::kFailed) return false;
        }
        return true;
    }
    bool readUntilSeen(int32_t action, const std::string& name) {
        return readUntil([&](const std::vector<FsEvent>& list) { return contains(list, action, name); });
    }
    static bool contains(const std::vector<FsEvent>& list, int32_t action, const std::string& name) {
        return std::any_of(list.begin(), list.end(),
                           [&](const FsEvent& e) { return e.action == action && e.name == name; });
    }
    std::set<Seen> seenSet(int32_t tree) const {
        std::set<Seen> result;
        for (const FsEvent& e : events)
            if (e.tree == tree) result.emplace(e.action, e.name);
        return result;
    }

    FsWatcher& watcher;
    std::vector<FsEvent> events;
};

class FsMonWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        watcher.reset(FsWatcher::create());
        ASSERT_NE(watcher, nullptr);
    }
    void TearDown() override { watcher.reset(); }
    TestSupport::TemporaryFolder temporary;
    const fs::path root = temporary.path();
    std::unique_ptr<FsWatcher> watcher;
};

TEST_F(FsMonWatcherTest, ReportsAddRenameAndRemoveInOrder) {
    const int32_t tree = watcher->addTree(root.string(), kFsWatchSubtree);
    ASSERT_GT(tree, 0);
    Reader reader(*watcher);
    touch(root / "a.txt");
    fs::rename(root / "a.txt", root / "b.txt");
    fs::remove(root / "b.txt");
    ASSERT_TRUE(reader.readUntilSeen(kFsRemoved, "b.txt"));
    std::vector<Seen> order;
    for (const FsEvent& e : reader.events) {
        EXPECT_EQ(e.tree, tree);
        EXPECT_FALSE(e.folder);
        order.emplace_back(e.action, e.name);
    }
    const std::vector<Seen> expected{
        {kFsAdded, "a.txt"}, {kFsRenamedOld, "a.txt"}, {kFsRenamedNew, "b.txt"}, {kFsRemoved, "b.txt"}};
    EXPECT_EQ(order, expected);
}

TEST_F(FsMonWatcherTest, NewSubFoldersAreWatchedAndFollowTheirRenames) {
    const int32_t tree = watcher->addTree(root.string(), kFsWatchSubtree);
    ASSERT_GT(tree, 0);
    Reader reader(*watcher);
    fs::create_directory(root / "sub");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "sub"));
    touch(root / "sub" / "f");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "sub/f"));
    fs::rename(root / "sub", root / "moved");
    ASSERT_TRUE(reader.readUntilSeen(kFsRenamedNew, "moved"));
    EXPECT_TRUE(Reader::contains(reader.events, kFsRenamedOld, "sub"));
    fs::remove(root / "moved" / "f");
    ASSERT_TRUE(reader.readUntilSeen(kFsRemoved, "moved/f"));
    const auto folderEvent =
        std::find_if(reader.events.begin(), reader.events.end(), [](const FsEvent& e) { return e.name == "sub"; });
    ASSERT_NE(folderEvent, reader.events.end());
    EXPECT_TRUE(folderEvent->folder);
}

TEST_F(FsMonWatcherTest, ItemsMadeInANewFolderBeforeItsWatchAreReported) {
    ASSERT_GT(watcher->addTree(root.string(), kFsWatchSubtree), 0);
    Reader reader(*watcher);
    fs::create_directories(root / "x" / "y" / "z");
    touch(root / "x" / "y" / "z" / "deep.txt");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "x/y/z/deep.txt"));
    touch(root / "x" / "y" / "later.txt");
    EXPECT_TRUE(reader.readUntilSeen(kFsAdded, "x/y/later.txt"));
}

TEST_F(FsMonWatcherTest, MovesAcrossTheTreeBorderAreRemovalsAndAdditions) {
    TestSupport::TemporaryFolder outsideFolder;
    const fs::path outside = outsideFolder.path();
    fs::create_directory(root / "w");
    ASSERT_GT(watcher->addTree((root / "w").string(), kFsWatchSubtree), 0);
    Reader reader(*watcher);
    touch(root / "w" / "leaving");
    fs::rename(root / "w" / "leaving", outside / "leaving");
    ASSERT_TRUE(reader.readUntilSeen(kFsRemoved, "leaving"));
    touch(outside / "arriving");
    fs::rename(outside / "arriving", root / "w" / "arriving");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "arriving"));
    // A folder moved out is no longer watched: changes inside it are not reported.
    fs::create_directory(root / "w" / "d");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "d"));
    fs::rename(root / "w" / "d", outside / "d");
    ASSERT_TRUE(reader.readUntilSeen(kFsRemoved, "d"));
    touch(outside / "d" / "ghost");
    touch(root / "w" / "marker");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "marker"));
    for (const FsEvent& e : reader.events)
        EXPECT_EQ(e.name.find("ghost"), std::string::npos) << e.name;
}

TEST_F(FsMonWatcherTest, OptionsAndOverlappingTrees) {
    fs::create_directories(root / "inner" / "deeper");
    const int32_t flat = watcher->addTree(root.string(), 0);
    const int32_t inner = watcher->addTree((root / "inner").string(), kFsWatchSubtree | kFsWatchWrites);
    ASSERT_GT(flat, 0);
    ASSERT_GT(inner, 0);
    EXPECT_NE(flat, inner);
    EXPECT_EQ(watcher->treeCount(), 2);
    Reader reader(*watcher);
    touch(root / "inner" / "deeper" / "n");
    touch(root / "top");
    ASSERT_TRUE(reader.readUntil([&](const std::vector<FsEvent>&) {
        return reader.seenSet(flat).count({kFsAdded, "top"}) && reader.seenSet(inner).count({kFsAdded, "deeper/n"});
    }));
    { std::ofstream(root / "inner" / "deeper" / "n", std::ios::app) << "more"; }
    ASSERT_TRUE(reader.readUntil([&](const std::vector<FsEvent>&) {
        return reader.seenSet(inner).count({kFsModified, "deeper/n"}) > 0;
    }));
    // The flat tree sees its own folder only, and no writes.
    for (const Seen& seen : reader.seenSet(flat))
        EXPECT_EQ(seen, (Seen{kFsAdded, "top"}));
    // The shared folder "inner" stays watched for the subtree after the flat tree goes.
    EXPECT_TRUE(watcher->removeTree(flat));
    EXPECT_FALSE(watcher->removeTree(flat));
    touch(root / "inner" / "after");
    ASSERT_TRUE(reader.readUntilSeen(kFsAdded, "after"));
    touch(root / "ignored");
    EXPECT_TRUE(watcher->removeTree(inner));
    EXPECT_EQ(watcher->treeCount(), 0);
    touch(root / "inner" / "unseen");
    reader.events.clear();
    for (int round = 0; round < 3; ++round)
        EXPECT_NE(watcher->readEvents(reader.events, 100), FsWatcher::kFailed);
    EXPECT_TRUE(reader.events.empty());
    for (const FsEvent& e : reader.events)
        EXPECT_NE(e.name, "unseen");
}

TEST_F(FsMonWatcherTest, RefusesWhatCannotBeWatched) {
    touch(root / "file");
    const std::vector<std::string> bad{(root / "missing").string(), (root / "file").string(), "", "relative/x"};
    for (const std::string& path : bad)
        EXPECT_EQ(watcher->addTree(path, kFsWatchSubtree), 0) << path;
    EXPECT_EQ(watcher->treeCount(), 0);
}

TEST_F(FsMonWatcherTest, WakeEndsABlockingRead) {
    ASSERT_GT(watcher->addTree(root.string(), kFsWatchSubtree), 0);
    std::atomic<int> result{-1};
    std::thread readerThread([&] {
        std::vector<FsEvent> events;
        result = watcher->readEvents(events, -1);
    });
    watcher->wake();
    readerThread.join();
    EXPECT_EQ(result.load(), FsWatcher::kWoken);
    // A wake-up given while nobody reads is kept for the next read.
    watcher->wake();
    std::vector<FsEvent> events;
    EXPECT_EQ(watcher->readEvents(events, -1), FsWatcher::kWoken);
}

// --- the same operations as seen by inotifywait ---

using TestSupport::hasProgram;

// inotifywait's lines "EVENTS|path" as actions and names relative to the root.
std::set<Seen> readInotifywait(const fs::path& log, const fs::path& root) {
    std::set<Seen> result;
    std::ifstream in(log);
    std::string line;
    const std::string prefix = root.string() + "/";
    while (std::getline(in, line)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        const std::string events = "," + line.substr(0, bar) + ",";
        std::string path = line.substr(bar + 1);
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        path = path.substr(prefix.size());
        int32_t action = 0;
        if (events.find(",CREATE,") != std::string::npos) action = kFsAdded;
        if (events.find(",DELETE,") != std::string::npos) action = kFsRemoved;
        if (events.find(",MOVED_FROM,") != std::string::npos) action = kFsRenamedOld;
        if (events.find(",MOVED_TO,") != std::string::npos) action = kFsRenamedNew;
        if (action) result.emplace(action, path);
    }
    return result;
}

TEST_F(FsMonWatcherTest, SeesWhatInotifywaitSees) {
    if (!hasProgram("inotifywait")) GTEST_SKIP() << "inotifywait is not installed";
    TestSupport::TemporaryFolder logFolder;
    const fs::path log = logFolder / "inotifywait.log";
    int32_t pid = 0;
    ASSERT_EQ(Net::spawnProcess({"inotifywait", "-m", "-r", "-q", "-o", log.string(), "--format", "%e|%w%f", "-e",
                                 "create,delete,moved_from,moved_to", root.string()},
                                pid),
              0);
    const int32_t tree = watcher->addTree(root.string(), kFsWatchSubtree);
    ASSERT_GT(tree, 0);
    Reader reader(*watcher);

    // Both have seen the action on the name.
    auto bothSee = [&](int32_t action, const std::string& name) {
        const auto end = Clock::now() + kPatience;
        while (!readInotifywait(log, root).count({action, name})) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return reader.readUntilSeen(action, name);
    };
    // inotifywait is ready once it reports a file made for the purpose.
    bool ready = false;
    for (int attempt = 0; attempt < 400 && !ready; ++attempt) {
        const std::string name = "ready" + std::to_string(attempt);
        touch(root / name);
        for (int poll = 0; poll < 5 && !ready; ++poll) {
            ready = readInotifywait(log, root).count({kFsAdded, name}) > 0;
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(ready);
    for (const auto& entry : fs::directory_iterator(root))
        fs::remove(entry.path());
    ASSERT_TRUE(bothSee(kFsRemoved, "ready0"));

    fs::create_directory(root / "sub");
    ASSERT_TRUE(bothSee(kFsAdded, "sub"));
    touch(root / "sub" / "a.txt");
    fs::rename(root / "sub" / "a.txt", root / "sub" / "b.txt");
    fs::create_directory(root / "sub" / "deep");
    ASSERT_TRUE(bothSee(kFsAdded, "sub/deep"));
    touch(root / "sub" / "deep" / "c");
    ASSERT_TRUE(bothSee(kFsAdded, "sub/deep/c"));
    fs::rename(root / "sub", root / "sub2");
    ASSERT_TRUE(bothSee(kFsRenamedNew, "sub2"));
    fs::remove(root / "sub2" / "deep" / "c");
    fs::rename(root / "sub2" / "b.txt", root / "top.txt");
    fs::remove(root / "top.txt");
    fs::remove(root / "sub2" / "deep");
    ASSERT_TRUE(bothSee(kFsRemoved, "sub2/deep"));
    touch(root / "done");
    ASSERT_TRUE(bothSee(kFsAdded, "done"));
    EXPECT_EQ(Net::stopProcess(pid), 0);

    auto withoutReady = [](std::set<Seen> seen) {
        std::erase_if(seen, [](const Seen& s) { return s.second.rfind("ready", 0) == 0; });
        return seen;
    };
    const std::set<Seen> theirs = withoutReady(readInotifywait(log, root));
    const std::set<Seen> ours = withoutReady(reader.seenSet(tree));
    EXPECT_EQ(ours, theirs);
    EXPECT_TRUE(ours.count({kFsRenamedOld, "sub2/b.txt"}) && ours.count({kFsRenamedNew, "top.txt"}));
    EXPECT_TRUE(ours.count({kFsRemoved, "sub2/deep/c"}));
}

} // namespace
} // namespace Korvane::Os
