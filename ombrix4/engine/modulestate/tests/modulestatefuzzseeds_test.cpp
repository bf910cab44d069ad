// The seeds of the module preset fuzz target: presets saved here from fake modules. With
// KR_WRITE_FUZZ_SEEDS set the test writes them into the target's corpus folder; it always checks that they
// load and that they are there.
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/modulestate/modulestate.h"
#include "ombrix4/engine/modulestate/tests/modulestatefakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Ombrix::ModuleStateTest {
namespace {

namespace fs = std::filesystem;

std::string presetOf(const std::string& state, int processors) {
    IPtr<FakeModule> module(new FakeModule, false);
    for (int i = 0; i < processors; ++i)
        module->addProcessor()->state = state;
    IPtr<Korvane::FMemoryStream> stream(new Korvane::FMemoryStream, false);
    EXPECT_EQ(saveModuleState(static_cast<IBStream*>(stream.get()), static_cast<IModuleController*>(module.get())), 0);
    return std::string(reinterpret_cast<const char*>(stream->getData()), static_cast<size_t>(stream->getSize()));
}

TEST(ModuleStateFuzzSeeds, PresetsSavedHereLoad) {
    const std::map<std::string, std::string> seeds = {
        {"short_state.qevpreset", presetOf("gain", 1)},
        {"empty_state.qevpreset", presetOf("", 2)},
        {"long_state.qevpreset", presetOf(std::string(300, 'z'), 1)},
    };
    const fs::path folder = fs::path(KR_SOURCE_DIR) / "ombrix4/engine/modulestate/fuzz/corpus/modulepreset";
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(folder);
    for (const auto& [name, bytes] : seeds) {
        IPtr<Korvane::FMemoryStream> stream(new Korvane::FMemoryStream, false);
        stream->writeRaw(bytes.data(), static_cast<Korvane::int64>(bytes.size()));
        stream->seek(0, Korvane::FStreamer::kSeekSet);
        IPtr<FakeModule> module(new FakeModule, false);
        module->addProcessor();
        EXPECT_EQ(
            loadModuleState(static_cast<IBStream*>(stream.get()), static_cast<IModuleController*>(module.get()), false),
            0)
            << name;
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) {
            std::ofstream out(folder / name, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(folder / name)) << folder / name;
    }
}

} // namespace
} // namespace Ombrix::ModuleStateTest
