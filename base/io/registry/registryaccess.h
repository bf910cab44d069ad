// The settings registry: typed values under keys below three root keys, addressed through path objects,
// kept in one settings file of the user.
#pragma once

#include "base/core/text/fstring.h"

#include <string>

namespace Korvane {

class FPath;
class FRegistryBackup;

// Reads and writes registry values. A location is a path object: for a folder path the key is the path's
// full text and the value is the key's default (unnamed) value; for any other path the key is its folder
// text and the value name is its name. Key texts use '\' or '/' between their parts (stored with '\')
// and are compared case-sensitively. Roots by index: 0 the machine's keys, 1 the user's keys, 2 the
// class keys; any other index, and an empty key text, is refused before the store is touched (the
// operation answers as for a key that cannot be opened).
//
// The store is one file (by default "Korvane/registry.dat" in the user's settings folder). Every
// operation reads it; every change writes it again through a new file renamed over the old one, which is
// kept beside it as "<file>.bak". A settings file that cannot be read as a whole (damaged, cut short) is
// never used in part: its kept copy is read instead, and the damaged file is preserved as
// "<file>.corrupt" before the next change replaces it. The file is outside input: every length in it is
// checked, and it is limited to 64 MB.
//
// Operations take one process-wide lock, so they may be called from any thread. Nothing throws: reads
// answer 0 or false and leave their out-parameters as they were, writes answer 0 or false.
class RegistryAccess {
public:
    // Value types.
    enum Type : int32 {
        kAnyType = -1,
        kTypeString = 1,
        kTypeBinary = 3,
        kTypeInt = 4,
    };
    enum Root : int32 {
        kLocalMachine = 0,
        kCurrentUser = 1,
        kClassesRoot = 2,
    };
    static constexpr uint64 kMaxFileSize = 64ull << 20;

    // The process-wide instance.
    static RegistryAccess& instance();

    // The settings file (UTF-8 path); setStoreFile changes it (tests and programs with their own file).
    static std::string getStoreFile();
    static void setStoreFile(const std::string& path);

    // The bytes read when the value exists and has the expected type (kAnyType: any); else 0.
    int32 readValue(int32 root, FPath* path, void* buffer, int32 size, int32 expectedType);
    // The size when written (the key and its parents are created); 0 on failure.
    int32 writeValue(int32 root, FPath* path, const void* data, int32 size, int32 type);
    int32 readBinary(int32 root, FPath* path, void* buffer, int32 size);
    int32 writeBinary(int32 root, FPath* path, const void* data, int32 size);
    // A 32-bit number stored as such; true when exactly 4 bytes were read / written.
    bool readInt(int32 root, FPath* path, int32& value);
    bool writeInt(int32 root, FPath* path, int32 value);
    // A text stored as UTF-16 with its terminating zero; a value of another type or of size 0 fails.
    bool readString(int32 root, FPath* path, String& text);
    // (length + 1) × 2 bytes; null writes the empty text.
    bool writeString(int32 root, FPath* path, const char16* text);
    // Numbers stored as text: read from the first number in the text, written with "%d" / "%f".
    bool readIntText(int32 root, FPath* path, int32& value);
    bool writeIntText(int32 root, FPath* path, int32 value);
    bool readFloatText(int32 root, FPath* path, double& value);
    bool writeFloatText(int32 root, FPath* path, double value);
    // The largest data size of any value of the location's key; 0 when the key cannot be opened.
    int32 maxValueSize(int32 root, FPath* path);
    // The number of values (values set) or direct sub-keys of the key named by the path's full text.
    int32 countEntries(int32 root, FPath* path, bool values);
    // True when the key named by the full text does not exist, or has no sub-keys and at most one value.
    bool isEmptyKey(int32 root, FPath* path);
    // The sub-key (or, with values, the value) at the position of the key named by the parent's full
    // text, in name order: result becomes a copy of the parent with that name descended into (as a file).
    bool enumerate(int32 root, FPath& result, FPath* parent, int32 position, bool values);
    bool deleteValue(int32 root, FPath* path);
    // A file path deletes its value. Otherwise the key named by the full text is deleted with everything
    // below it; true when it existed and is gone.
    bool deleteKey(int32 root, FPath* path);
    // Writes the text, first keeping the present text (or "~~~" for no value) in the backup location;
    // an equal text writes nothing at all.
    bool backupAndWrite(FRegistryBackup& backup, int32 root, FPath* path, const char16* text);
    // Puts back what backupAndWrite kept and deletes the backup; false without a backup.
    bool restoreFromBackup(FRegistryBackup& backup, int32 root, FPath* path);

    // The marker kept as backup for a location that had no value.
    static constexpr const char16* kNoValueMarker = u"~~~";
};

} // namespace Korvane
