// Dynamic libraries: loading by name, entries and unloading.
#include "base/platform/modules/fdynlibrary.h"
#include "base/platform/modules/tests/moduletesthelpers.h"

#include <gtest/gtest.h>

using namespace Korvane;
using namespace Korvane::ModuleTests;

namespace {

class DynLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        libraryPath = folder / "libstub.so";
        kept = installLibrary(KR_MODULE_TEST_STUB_PLAIN, libraryPath);
    }
    // The library's path as UTF-16, with or without its extension.
    String name(bool withExtension) const {
        fs::path path = libraryPath;
        if (!withExtension) path.replace_extension();
        String text(path.string().c_str());
        text.toWideString();
        return text;
    }

    TemporaryFolder folder;
    fs::path libraryPath;
    Os::ModuleHandle kept = nullptr;
};

} // namespace

TEST_F(DynLibTest, NullNameLoadsNothingUntilLoadFindsALibrary) {
    FDynLibrary library(nullptr);
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.getEntry("stubModuleStops"), nullptr);
    EXPECT_FALSE(library.load(u"/no/such/folder/libmissing", true));
    EXPECT_FALSE(library.isLoaded());
    // The extension is appended: the name without it finds the file.
    EXPECT_TRUE(library.load(name(false).text16(), true));
    EXPECT_TRUE(library.isLoaded());
    auto stops = reinterpret_cast<CountProc>(library.getEntry("stubModuleStops"));
    ASSERT_NE(stops, nullptr);
    EXPECT_EQ(stops(), callCount(kept, "stubModuleStops"));
    EXPECT_EQ(library.getEntry("noSuchExport"), nullptr);
    EXPECT_EQ(library.getEntry(nullptr), nullptr);
}

TEST_F(DynLibTest, LoadOnALoadedLibraryKeepsIt) {
    fs::path otherPath = folder / "libother.so";
    installLibrary(KR_MODULE_TEST_STUB_REFUSING, otherPath);
    FDynLibrary library(name(true).text16(), false);
    ASSERT_TRUE(library.isLoaded());
    // The other library (which has a start entry) is not loaded in its place.
    String other(otherPath.string().c_str());
    other.toWideString();
    EXPECT_TRUE(library.load(other.text16(), false));
    EXPECT_EQ(library.getEntry("InitDll"), nullptr);
    EXPECT_NE(library.getEntry("stubModuleStarts"), nullptr);
}

TEST_F(DynLibTest, SystemSearchPathAndUnloadTwice) {
    FDynLibrary library(u"libm.so.6", false);
    ASSERT_TRUE(library.isLoaded());
    auto cosine = reinterpret_cast<double (*)(double)>(library.getEntry("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(library.unload());
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.getEntry("cos"), nullptr);
    EXPECT_FALSE(library.unload());
    // A path with the extension asked for twice does not exist.
    EXPECT_FALSE(library.load(name(true).text16(), true));
}

TEST_F(DynLibTest, IsAnFObjectNamedFDynLibrary) {
    auto* library = new FDynLibrary(name(true).text16(), false);
    EXPECT_STREQ(library->className(), "FDynLibrary");
    EXPECT_TRUE(library->isTypeOf("FObject", true));
    EXPECT_FALSE(library->isTypeOf("FObject", false));
    EXPECT_EQ(library->release(), 0u); // frees the library
}
