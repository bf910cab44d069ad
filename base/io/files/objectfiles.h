// Objects kept in files of their own ("Korvane BIN File"): an object's data written with its own write
// on a binary object archive, in the application's data folder.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class CmObject;
class ConstString;
class FFileType;
class FNPath;

// Each operation takes a file name: the file is that name, with the type's extension, in the
// application's data folder (created when missing).
class ObjectFiles {
public:
    // "Korvane BIN File": Mac type "DATA", extensions "bin"; made once, alive for the process.
    static const FFileType& fileType();
    // The file's path for a name (a new path, one reference for the caller).
    static FNPath* newObjectFilePath(const ConstString& name);

    // Writes the object's data. The file is replaced only once the whole object was written (the data go
    // to a new file beside it first), so a failed save leaves the old file as it was.
    static bool saveObjectFile(const ConstString& name, CmObject& object);
    // Reads the object's data from the file, or from a file of that name in the module's folder when
    // there is none in the data folder. False when neither opens or the object's read fails.
    static bool loadObjectFile(const ConstString& name, CmObject& object);
    static bool deleteObjectFile(const ConstString& name);
    // Renames the first file to the name (with extension) of the second.
    static bool renameObjectFile(const ConstString& name, const ConstString& newName);
    static bool objectFileExists(const ConstString& name);
};

} // namespace Korvane
