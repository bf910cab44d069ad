// A test fixture that loads the kit's test module as a host loads a plug-in module.
#pragma once

#include "base/os/module/osmodule.h"
#include "base/plugininterface/entry/moduleentry.h"

#include <gtest/gtest.h>

namespace Korvane {

// Each test loads the module and finds its entry points; the module is unloaded afterwards. The suite
// keeps one load of its own for the program's life, as a host keeps the plug-ins it uses: the module's
// process-wide objects (made on first use, freed only at process exit) stay reachable for the leak
// checker.
class KitModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static Os::ModuleHandle kept = Os::loadModule(KR_KIT_TEST_MODULE);
        ASSERT_NE(kept, nullptr) << Os::moduleError();
    }
    void SetUp() override {
        module = Os::loadModule(KR_KIT_TEST_MODULE);
        ASSERT_NE(module, nullptr) << Os::moduleError();
        initDll = symbol<InitModuleProc>("InitDll");
        exitDll = symbol<ExitModuleProc>("ExitDll");
        getFactory = symbol<GetFactoryProc>("GetPluginFactory");
        ASSERT_TRUE(initDll && exitDll && getFactory);
    }
    void TearDown() override {
        if (module) {
            EXPECT_TRUE(Os::unloadModule(module)) << Os::moduleError();
        }
    }

    // The module's exported function of that name, or null.
    template <class Proc> Proc symbol(const char8* name) const {
        return reinterpret_cast<Proc>(Os::findModuleSymbol(module, name));
    }

    Os::ModuleHandle module = nullptr;
    InitModuleProc initDll = nullptr;
    ExitModuleProc exitDll = nullptr;
    GetFactoryProc getFactory = nullptr;
};

} // namespace Korvane
