// The settings registry's file on outside bytes: the bytes are the settings file in a temporary folder,
// read through RegistryAccess as a program reads its settings.
// Promises checked:
// - a file the store accepts is written again to exactly the same bytes and reads back to the same
//   content;
// - a file the store refuses reads as empty (nothing of it is used), through the access operations too;
// - a change written over such a file keeps the old file: as the kept copy when it was intact, as
//   "<file>.corrupt" when it was not.
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with the store's own writer.
#include "base/core/object/iptr.h"
#include "base/io/paths/fnpath.h"
#include "base/io/registry/registryaccess.h"
#include "base/io/registry/registrystore.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 64 * 1024;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folder is removed at exit; its name is kept in plain storage that outlives every destructor.
char workFolderName[] = "/tmp/registrystore_fuzz_XXXXXX";

const std::filesystem::path& workFolder() {
    static const std::filesystem::path folder = [] {
        if (!::mkdtemp(workFolderName)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workFolderName, ignored);
        });
        return std::filesystem::path(workFolderName);
    }();
    return folder;
}

void writeSeeds(const char* folder) {
    struct Seed {
        const char* name;
        RegistryStore store;
    };
    RegistryStore empty;
    RegistryStore typed;
    typed.setValue(1, "Software\\App", "Volume", RegistryAccess::kTypeString, std::string("l\0o\0u\0d\0\0\0", 10));
    typed.setValue(1, "Software\\App", "Count", RegistryAccess::kTypeInt, std::string("\x2a\0\0\0", 4));
    typed.setValue(1, "Software\\App\\Settings", "", RegistryAccess::kTypeString, std::string("x\0\0\0", 4));
    RegistryStore roots;
    roots.setValue(0, "System\\Paths", "Data", RegistryAccess::kTypeBinary, std::string(64, '\x5a'));
    roots.setValue(2, "Classes\\.wav", "", RegistryAccess::kTypeString, std::string("w\0a\0v\0\0\0", 8));
    roots.setValue(1, "Software\\App", "App.bak.Volume", RegistryAccess::kTypeString, std::string("~\0~\0~\0\0\0", 8));
    const Seed seeds[] = {{"empty", empty}, {"typed", typed}, {"roots", roots}};
    for (const Seed& seed : seeds)
        writeAll(std::filesystem::path(folder) / seed.name, seed.store.serialize());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KR_FUZZ_WRITE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Most inputs carry a correct checksum, so that the structure behind it is explored too; inputs
    // whose first byte is odd keep theirs as it is.
    if (size >= 12 && (data[0] & 1) == 0 && bytes.compare(0, 5, "KRREG") == 0) {
        const uLong crc =
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size - 4));
        for (int i = 0; i < 4; i++)
            bytes[size - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }

    RegistryStore store;
    const bool accepted = store.parse(bytes);
    if (accepted) {
        if (store.serialize() != bytes) std::abort();
        RegistryStore again;
        if (!again.parse(store.serialize()) || !(again == store)) std::abort();
    } else if (!store.getKeys().empty()) {
        std::abort();
    }

    // The same bytes as the program's settings file.
    const std::filesystem::path file = workFolder() / "registry.dat";
    std::error_code ignored;
    for (const char* suffix : {"", ".bak", ".corrupt"})
        std::filesystem::remove(file.string() + suffix, ignored);
    writeAll(file, bytes);
    RegistryAccess::setStoreFile(file.string());
    RegistryAccess& registry = RegistryAccess::instance();
    IPtr<FPath> key(new FNPath(String(u"Software/App"), FPath::kFolder), false);
    const int32 values = registry.countEntries(1, key, true);
    const RegistryStore::Key* stored = store.findKey(1, "Software\\App");
    if (values != (stored ? static_cast<int32>(stored->values.size()) : 0)) std::abort();

    IPtr<FPath> probe(new FNPath(String(u"Software/App/FuzzProbe"), FPath::kFile), false);
    if (!registry.writeInt(1, probe, 7)) std::abort();
    int32 read = 0;
    if (!registry.readInt(1, probe, read) || read != 7) std::abort();
    if (accepted) {
        if (readAll(file.string() + ".bak") != bytes) std::abort();
    } else if (readAll(file.string() + ".corrupt") != bytes) {
        std::abort();
    }
    RegistryAccess::setStoreFile("");
    return 0;
}
