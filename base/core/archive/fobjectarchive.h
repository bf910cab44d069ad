// The object archive base: what CmObject's read and write receive.
#pragma once

#include "base/core/containers/tarray.h"
#include "base/core/object/ftypes.h"

namespace Korvane {

class CmObject;
class FStream;
class FStreamer;
class MetaClass;

// Told of every error an object archive records.
class IArchiveErrorHandler {
public:
    // code: one of FObjectArchive's error codes; className: the class concerned, or null.
    virtual void onArchiveError(int32 code, const char8* className) = 0;

protected:
    ~IArchiveErrorHandler() = default;
};

// Holds the stream an object's state goes to or comes from, the version of the object being read, an
// optional error handler and a status with the list of error codes that occurred. Concrete archives
// supply the encoding of objects and class references.
//
// An object's read or write moves its fields through getStreamer(), its contained objects through
// readObject/writeObject, and asks getArchiveStatus() at the end: 0 means everything went well. Errors
// never throw. Once the stream has failed (-100) the archive stays failed.
//
// The stream is not owned and must outlive the archive.
class FObjectArchive {
public:
    // Error codes.
    enum : int32 {
        kStatusOk = 0,
        kErrorBadRecord = -97,     // an unreadable or meaningless record (negative size, no value kind)
        kErrorUnknownClass = -98,  // a class name this program does not know
        kErrorObjectFailed = -99,  // an object could not be made or read
        kErrorStreamFailed = -100, // the stream failed; sticky
    };

    FObjectArchive(FStream* stream, bool writing, IArchiveErrorHandler* errorHandler = nullptr) noexcept;
    FObjectArchive(const FObjectArchive&) = delete;
    FObjectArchive& operator=(const FObjectArchive&) = delete;
    virtual ~FObjectArchive();

    // The next object, which must be of the expected class or derived from it (null: any class); a new
    // reference for the caller, or null. Calls readObject (name, true).
    virtual CmObject* readObject(const char8* expectedClassName);
    // Writes an object (null allowed); calls writeObject (object, true).
    virtual bool writeObject(CmObject* object);
    // Writes an object: its class reference, then its state through its write. With shared set an
    // object already written may be written as a reference to the earlier copy.
    virtual bool writeObject(CmObject* object, bool shared) = 0;
    // Makes and reads the next object; null on failure.
    virtual CmObject* readObject(const char8* expectedClassName, bool flag) = 0;
    // The version of the class whose object is being read.
    virtual int32 getVersion() const;
    // The version stored for a class in what was read so far. 0 here.
    virtual int32 getClassVersion(const char8* className) const;
    // Makes the archive keep one more reference on an object it has read. False here.
    virtual bool holdObject(CmObject* object);
    // Writes a class reference without object data.
    virtual bool writeClass(const MetaClass* metaClass) = 0;
    // Reads a class reference without object data; null when there is none or it is unknown.
    virtual const MetaClass* readClass() = 0;

    // The typed access to the stream's bytes (null when there is no stream). The base knows the stream
    // only by name; the concrete archive answers its stream's streamer part.
    virtual FStreamer* getStreamer() const;
    // The stream's good state, asked by getArchiveStatus. True here; the concrete archive asks its stream.
    virtual bool isStreamValid();

    // The status; notices a failed stream (then -100 from now on, reported once).
    int32 getArchiveStatus();
    // Tells the handler, sets the status to code unless it is -100, and lists code once.
    void setArchiveError(int32 code, const char8* className = nullptr);
    // Back to 0 between objects, unless the stream failed.
    void resetArchiveError();

    FStream* getStream() const { return stream; }
    bool isWriting() const { return writing; }
    IArchiveErrorHandler* getErrorHandler() const { return errorHandler; }
    // Every code reported, each once, in order of first report.
    const TArray<int32>& getErrorCodes() const { return errorCodes; }

protected:
    FStream* stream;
    bool writing;
    int32 version = 0;
    IArchiveErrorHandler* errorHandler;
    int32 status = kStatusOk;
    TArray<int32> errorCodes{0, 10};
};

} // namespace Korvane
