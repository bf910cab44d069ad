// XmlAttributesArchive: the readable XML form of an attribute tree. Shared objects are written once and
// referred to by identifier elsewhere; objects carry their class name and are made again from it (through
// the class registry) when asked for after reading. A second layout holds named root objects.
#pragma once

#include "base/core/attributes/attributesarchive.h"

namespace Korvane {

class CmObject;
class FAttributes;
class FFileType;

class XmlAttributesArchive : public AttributesArchive {
public:
    // Objects nested this deep are written after the body and referred to at their place.
    static constexpr int32 kMaxInlineLevel = 8;
    // The longest attribute value the reader takes, counted in bytes as written (escaped). A string or a
    // string-list item whose escaped text is longer is written as element content; a name (entry, root
    // entry or class name) that long has no other form and fails the write.
    static constexpr int32 kMaxAttributeString = 2047;

    // Why the last write failed.
    enum WriteError : int32 {
        kNoWriteError = 0,
        kWriteFailed = 1,     // the stream took less than it was given, or an object could not store itself
        kNameTooLong = 2,     // a name whose escaped text is longer than kMaxAttributeString
        kValueTooLong = 3,    // no longer given: string-list items longer than kMaxAttributeString are content
        kBadDocumentName = 4, // a document element name that is not a plain ASCII XML name
    };

    XmlAttributesArchive(FStream* stream, int32 mode) : AttributesArchive(stream, mode) {}
    ~XmlAttributesArchive() override = default;

    // A document with the root element rootName holding the entries of attributes. False when an object
    // cannot store its state, or when the document could not be read back (see WriteError); what was
    // written before stays in the stream.
    bool writeAttributes(const char8* rootName, FAttributes& attributes);
    // Appends what the document holds to attributes; false on any parse error or when the document
    // element is not rootName (values read before the error stay).
    bool readAttributes(const char8* rootName, FAttributes& attributes);
    // The reference roots by identifier and the content roots in place, in a document element named
    // documentName.
    bool writeRootObjects(const char8* documentName);
    // Fills the root lists. With a filter only the reference root of that name is taken and reading stops
    // after its object; macEntities decodes named references with the Mac column.
    bool readRootObjects(const char8* documentName, const char8* rootFilter = nullptr, bool macEntities = false);
    // The reason the last writeAttributes or writeRootObjects failed; kNoWriteError after a success.
    int32 getWriteError() const { return writeError; }
    // True for a document element name the writer accepts: an ASCII letter, '_' or ':' followed by ASCII
    // letters, digits, '_', ':', '-' or '.', at most kMaxAttributeString bytes.
    static bool isDocumentName(const char8* name);

    // ---- Files in the application's data folder ----
    // A file is the plain name with the extension "xml". Saving writes a temporary beside the file first;
    // only a complete document replaces the old file (kept as name + "_old" until the new one is in
    // place), so a failed save leaves the old file whole. With confirm set and the file present, the
    // confirmation hook is asked first ("Do you want to replace " + name + "?"); no hook, or any answer
    // but yes, ends the save with false and touches nothing.
    using ConfirmReplaceHook = bool (*)(const char8* question);

    // "Korvane XML File" (Mac type "TEXT", extension "xml") and its backup type (extension "xml.backup").
    static const FFileType& getFileType();
    static const FFileType& getBackupFileType();

    static void setConfirmReplaceHook(ConfirmReplaceHook hook);

    static bool saveAttributesFile(const char8* name, const char8* rootName, CmObject* object, bool confirm);
    static bool saveAttributesToFile(const char8* name, const char8* rootName, FAttributes& attributes, bool confirm);
    // Read from the data folder, else from the module's folder. A document that cannot be read leaves
    // the attributes (or the object) untouched.
    static bool loadAttributesFile(const char8* name, const char8* rootName, CmObject* object);
    static bool loadAttributesFromFile(const char8* name, const char8* rootName, FAttributes& attributes);
    static bool deleteAttributesFile(const char8* name);
    static bool attributesFileExists(const char8* name);
    static bool renameAttributesFile(const char8* name, const char8* newName);
    // Copies the file to name + ".xml.backup" beside it.
    static bool backupAttributesFile(const char8* name);
    // When the backup exists: the file is deleted, the backup copied to it and deleted; true when all
    // three succeed.
    static bool restoreAttributesBackup(const char8* name);

private:
    int32 writeError = kNoWriteError;
};

} // namespace Korvane
