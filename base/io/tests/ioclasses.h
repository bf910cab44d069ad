// Every class record the io library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kIoClassRows[] = {
    {"FCompressionEngine", "CmObject", "FCompressionEngine"},
    {"FCompressionStream", "FStream", nullptr},
    {"FDefaultPool", "CmObject", "FDefaultPool"},
    {"FDefaults", "CmObject", "FDefaults"},
    {"FFileArchiveNode", "CmILink", nullptr},
    {"FFileIteratorService", "CmObject", "FFileIteratorService"},
    {"FFileStream", "FStream", "FFileStream"},
    {"FFileSystem", "CmObject", nullptr},
    {"FNPath", "FPath", "FNPath"},
    {"FPath", "CmObject", "FPath"},
    {"FPluginStreamProxy", "IStreamProxy", nullptr},
    {"FRegistryBackup", "CmObject", "FRegistryBackup"},
    {"FRegistryEntry", "CmObject", "FRegistryEntry"},
    {"FRemovableFileSystem", "FFileSystem", nullptr},
    // FFileArchive has no record of its own: the archive's parent record is that of FFileSystem.
    {"FResourceArchive", "FFileSystem", "FResourceArchive"},
    {"FResourceEntry", "FFileArchiveNode", "FResourceEntry"},
    {"FStreamProxy", "FStream", "FStreamProxy"},
    {"FUrl", "FPath", "FUrl", FUID{0xF9B5EF29, 0x21924B75, 0xAC5C3C6B, 0xB33C54A7}, 1}, // IUrl::iid
    {"FUrlFileHandler", "FUrlHandler", "FUrlFileHandler"},
    {"FUrlHandler", "CmObject", nullptr},
    {"FUrlHttpHandler", "FUrlHandler", "FUrlHttpHandler"},
    {"FUrlHttpsHandler", "FUrlHttpHandler", "FUrlHttpsHandler"},
    {"FUrlStream", "NStream", "FUrlStream"},
    {"FXmlAttribute", "CmObject", "FXmlAttribute"},
    {"FXmlParser2", "CmObject", "FXmlParser2", FUID{0xF36C8ED3, 0x96534BCC, 0xB627E1B8, 0x4951078F}}, // IXmlParser::iid
    {"FXmlWriter", "CmObject", "FXmlWriter", FUID{0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7}}, // kXmlWriterClassId
    {"IStreamProxy", "FStream", nullptr},
    {"NBroadcastStream", "NStream", "NBroadcastStream"},
    {"NServer", "CmObject", "NServer"},
    {"NSocket", "CmObject", "NSocket"},
    {"NStream", "FStream", "NStream", FUID{0xDAB80CB0, 0xDBE146B0, 0x895F633F, 0xC24BB5EA}}, // INetStream::iid
    {"NUDPStream", "NStream", "NUDPStream"},
    {"ObjectConverter", "CmObject", nullptr},
    {"UrlMetaHandler", "CmObject", "UrlMetaHandler"},
    {"UrlPathConverter", "ObjectConverter", "UrlPathConverter"},
    {"XmlHandler", "CmObject", "XmlHandler"},
    {"XmlTagParser", "CmObject", "XmlTagParser",
     FUID{0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC}}, // IXmlTagParser::iid
    // A second name and identifier that make XmlTagParser.
    {"XmlTagParser2", "CmObject", "XmlTagParser",
     FUID{0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312}}, // IXmlTagParser::iid2
    {"ZLibEngine", "FCompressionEngine", "ZLibEngine",
     FUID{0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE}}, // kZLibEngineId
    // Registered by class identifier only.
    {nullptr, nullptr, "FDefaultPool", FUID{0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4}}, // IDefaultPool::iid
    {nullptr, nullptr, "FFileIteratorService",
     FUID{0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED}}, // IFileIteratorService::iid
    {nullptr, nullptr, "FNFileSystem", FUID{0xD42DB561, 0xB599449C, 0xB01C8D1C, 0x0BD679D8}}, // IFileSystemService::iid
    {nullptr, nullptr, "FNFileSystem",
     FUID{0x3A494FD7, 0x9DF24690, 0xBC74E831, 0x275E357D}}, // IFileSystemService::iid2
    {nullptr, nullptr, "FNFileSystem",
     FUID{0x4C6109D0, 0x23884B2D, 0x994C2303, 0xA915EA15}}, // IFileSystemService::iid3
    {nullptr, nullptr, "FDefaultPool", FUID{0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC}}, // kDefaultPoolIid3
    {nullptr, nullptr, "FDefaultPool", FUID{0x29B1D8E3, 0x917342F5, 0xB2D5ED9B, 0x77AB84DF}}, // IDefaultPoolFile::iid
    {nullptr, nullptr, "FDefaultPool", FUID{0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13}}, // kDefaultPoolIid2
    {nullptr, nullptr, "FNPath", FUID{0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1}},       // IPath::iid
    {nullptr, nullptr, "FNPath", FUID{0xABB7F02D, 0xFB4C40CC, 0x818F7450, 0x366BE173}},       // IPath::iid2
    {nullptr, nullptr, "FNPath",
     FUID{0xD4AD0E4B, 0x47794433, 0xB867CFBC, 0x43DD79C4}}, // IPath::applicationFolderClassId
};
inline constexpr ClassRegistry::Table kIoClasses{kIoClassRows};

} // namespace Korvane
