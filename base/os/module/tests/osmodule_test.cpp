// Loading shared libraries at run time and finding the module that holds an address.
#include "base/os/module/osmodule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Korvane;

namespace {
int localSymbol = 0;
}

TEST(KitOsModule, LoadsLooksUpAndUnloads) {
    Os::ModuleHandle math = Os::loadModule("libm.so.6");
    ASSERT_NE(math, nullptr) << Os::moduleError();
    auto cosine = reinterpret_cast<double (*)(double)>(Os::findModuleSymbol(math, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(Os::findModuleSymbol(math, "no_such_symbol_here"), nullptr);
    EXPECT_FALSE(Os::moduleError().empty());
    // The library that holds the function is the one loaded.
    EXPECT_NE(Os::modulePathOfAddress(reinterpret_cast<const void*>(cosine)).find("libm"), std::string::npos);
    EXPECT_TRUE(Os::unloadModule(math));
}

TEST(KitOsModule, RefusesWhatItCannotLoad) {
    EXPECT_EQ(Os::loadModule(""), nullptr);
    EXPECT_EQ(Os::loadModule("/no/such/library.so"), nullptr);
    EXPECT_NE(Os::moduleError().find("library.so"), std::string::npos);
    EXPECT_EQ(Os::findModuleSymbol(nullptr, "cos"), nullptr);
    EXPECT_FALSE(Os::unloadModule(nullptr));
}

TEST(KitOsModule, PathOfAddressNamesTheProgram) {
    std::string self = Os::modulePathOfAddress(&localSymbol);
    EXPECT_NE(self.find("korvane_os_module_tests"), std::string::npos) << self;
    EXPECT_EQ(Os::modulePathOfAddress(nullptr), "");
}
