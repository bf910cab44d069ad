#include "base/io/files/objectfiles.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/values/cmstring.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

// A name no other run uses.
String uniqueName(const char* stem) {
    String name;
    name.printf8("%s-%d", stem, static_cast<int32>(::getpid()));
    return name;
}

fs::path filePath(const String& name) {
    IPtr<FNPath> path(ObjectFiles::newObjectFilePath(name), false);
    return fs::path(fullText(*path));
}

TEST(IoObjectFiles, SaveLoadRenameAndDelete) {
    const FFileType& type = ObjectFiles::fileType();
    EXPECT_EQ(std::string(type.getName().text8()), "Korvane BIN File");
    const String name = uniqueName("objectfile");
    const String renamed = uniqueName("objectfile-renamed");
    EXPECT_EQ(filePath(name).extension(), ".bin");
    EXPECT_FALSE(ObjectFiles::objectFileExists(name));

    CmString saved(u"kept text \u00e9");
    ASSERT_TRUE(ObjectFiles::saveObjectFile(name, saved));
    EXPECT_TRUE(ObjectFiles::objectFileExists(name));
    CmString loaded;
    ASSERT_TRUE(ObjectFiles::loadObjectFile(name, loaded));
    EXPECT_TRUE(loaded.equals(&saved));

    ASSERT_TRUE(ObjectFiles::renameObjectFile(name, renamed));
    EXPECT_FALSE(ObjectFiles::objectFileExists(name));
    EXPECT_TRUE(ObjectFiles::objectFileExists(renamed));
    EXPECT_TRUE(ObjectFiles::deleteObjectFile(renamed));
    EXPECT_FALSE(ObjectFiles::objectFileExists(renamed));
    EXPECT_FALSE(ObjectFiles::loadObjectFile(renamed, loaded));
    EXPECT_FALSE(ObjectFiles::deleteObjectFile(renamed));
}

TEST(IoObjectFiles, ADamagedFileFailsToLoadAndAFailedSaveKeepsTheOld) {
    const String name = uniqueName("objectfile-damaged");
    CmString saved(u"original");
    ASSERT_TRUE(ObjectFiles::saveObjectFile(name, saved));
    const fs::path file = filePath(name);
    const std::string original = readFile(file);
    writeFile(file, original.substr(0, original.size() / 2));
    CmString loaded(u"untouched");
    EXPECT_FALSE(ObjectFiles::loadObjectFile(name, loaded));
    writeFile(file, original);

    // An object whose own write fails: the old file stays whole.
    class Failing : public CmObject {
    public:
        bool write(FObjectArchive&) override { return false; }
    } failing;
    EXPECT_FALSE(ObjectFiles::saveObjectFile(name, failing));
    EXPECT_EQ(readFile(file), original);
    EXPECT_TRUE(ObjectFiles::deleteObjectFile(name));
}

TEST(IoObjectFiles, AFileOnlyInTheModulesFolderIsFound) {
    const String name = uniqueName("objectfile-module");
    CmString saved(u"from the module");
    ASSERT_TRUE(ObjectFiles::saveObjectFile(name, saved));
    const fs::path dataFile = filePath(name);
    // Move it beside the module (this test program).
    const fs::path moduleFile = fs::read_symlink("/proc/self/exe").parent_path() / dataFile.filename();
    fs::rename(dataFile, moduleFile);
    CmString loaded;
    EXPECT_TRUE(ObjectFiles::loadObjectFile(name, loaded));
    EXPECT_TRUE(loaded.equals(&saved));
    fs::remove(moduleFile);
}

} // namespace
} // namespace Korvane
