// PreferencesFile: the file of a preferences store in a folder, with its kept copies.
//
//   <name>.xml          the current file
//   <name>_old.xml      the file the last successful save replaced; read when the current one is
//                       missing or cannot be read
//   <name>.xml.backup   a copy made on request; restoreBackup puts it back in place
//
// A save writes the whole document to a temporary file beside the target and only then puts it in
// place, so a save that fails at any point leaves the previous file (or its _old copy) whole.
//
// The document form is given by a reader and a writer on streams: the XML attribute document by default,
// or the binary attribute body behind a small header.
#pragma once

#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"

namespace Korvane {

class FAttributes;
class FStream;

class PreferencesFile {
public:
    using Writer = bool (*)(FStream& stream, const char8* rootName, FAttributes& attributes);
    using Reader = bool (*)(FStream& stream, const char8* rootName, FAttributes& attributes);
    // Test hook: may wrap the stream a save writes through (answer it, or a stream of the caller's that
    // forwards to it; the wrapper is released after the write).
    using WriteStreamFilter = FStream* (*)(FStream* fileStream);

    // The folder holding the file; the name without extension.
    PreferencesFile(const FNPath& folder, const char8* name);

    bool save(FAttributes& attributes, const char8* rootName);
    // Reads the current file, or the _old copy when the current one is missing or damaged; false when
    // neither could be read (attributes are then untouched).
    bool load(FAttributes& attributes, const char8* rootName);

    bool exists();
    bool remove();
    // Copies the current file to the backup (replacing an older backup).
    bool backup();
    // When a backup exists: the current file is replaced by it and the backup removed.
    bool restoreBackup();
    // Renames the current file (another plain name, same folder and extension), replacing a file of that
    // name.
    bool rename(const char8* newName);

    FNPath getPath() const { return pathWith(".xml"); }
    FNPath getOldPath() const { return pathWith("_old.xml"); }
    FNPath getBackupPath() const { return pathWith(".xml.backup"); }

    // Null restores the XML form.
    static void setFormat(Writer writer, Reader reader);
    static void setWriteStreamFilter(WriteStreamFilter filter);
    // The default form: an XML attribute document with the root element rootName.
    static bool writeXml(FStream& stream, const char8* rootName, FAttributes& attributes);
    static bool readXml(FStream& stream, const char8* rootName, FAttributes& attributes);
    // The binary form: "KPRF", the root name (int32 length and bytes) and one binary attribute body.
    static bool writeBinary(FStream& stream, const char8* rootName, FAttributes& attributes);
    static bool readBinary(FStream& stream, const char8* rootName, FAttributes& attributes);

private:
    FNPath pathWith(const char8* suffix) const;
    bool readFrom(const FNPath& path, FAttributes& attributes, const char8* rootName);

    FNPath folder;
    String name;
};

} // namespace Korvane
