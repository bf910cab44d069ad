#include "base/io/files/ffilesystem.h"

#include "base/core/object/iptr.h"

#include "base/core/streams/fstream.h"
#include "base/io/files/uprogresshook.h"
#include "base/io/paths/fpath.h"

#include <memory>
#include <new>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FFileSystem, CmObject)

namespace {

// Shown by the progress hook while a file is copied, followed by the source's path. A translated text
// whose key is the English text; until the program has translation tables the English text stands.
constexpr char8 kCopyingFileText[] = "Copying File: ";

} // namespace

FFileSystem::~FFileSystem() = default;

//------------------------------------------------------------------------------------------------------
// Default answers

FStream* FFileSystem::createStream(FPath*, int32, int32*) {
    return nullptr;
}

FStream* FFileSystem::openStream(FPath*, int32, int32*) {
    return nullptr;
}

bool FFileSystem::closeStream(FStream*) {
    return false;
}

bool FFileSystem::removeFile(FPath*) {
    return false;
}

bool FFileSystem::exists(FPath*) {
    return false;
}

bool FFileSystem::rename(FPath*, const String&) {
    return false;
}

bool FFileSystem::move(FPath*, FPath*, bool) {
    return false;
}

FPath* FFileSystem::copy(FPath* source, FPath* target, UProgressHook* progress, int32* errorCode) {
    return copyFile(source, this, target, progress, false, errorCode);
}

bool FFileSystem::createFolder(FPath*) {
    return false;
}

bool FFileSystem::setCurrentFolder(FPath*) {
    return false;
}

bool FFileSystem::getVolumeName(FPath*, String&) {
    return false;
}

bool FFileSystem::removeFolder(FPath*, bool) {
    return false;
}

bool FFileSystem::getFileTimes(FPath*, CmTime&, CmTime&) {
    return true;
}

int64 FFileSystem::getStreamSize(FStream*) {
    return 0;
}

int64 FFileSystem::getFileSize(FPath*) {
    return 0;
}

int32 FFileSystem::reservedQuery() {
    return 0;
}

int32 FFileSystem::isInArchive(FPath*) {
    return 0;
}

bool FFileSystem::makeValidName(String&, char8, bool) {
    return true;
}

FFileIterator* FFileSystem::newIterator(FPath*, uint8) {
    return nullptr;
}

//------------------------------------------------------------------------------------------------------
// Counting

int32 FFileSystem::countFiles(FPath* folder, bool countFolders, bool recursive, int64* totalSize) {
    FFileIterator* iterator = newIterator(folder, 1);
    if (!iterator) return 0;
    int32 count = 0;
    iterator->reset();
    while (FPath* entry = iterator->next()) {
        if (entry->isFolder()) {
            if (countFolders) ++count;
            if (recursive) count += countFiles(entry, countFolders, recursive, totalSize);
        } else {
            ++count;
            if (totalSize) *totalSize += getFileSize(entry);
        }
    }
    iterator->release();
    return count;
}

//------------------------------------------------------------------------------------------------------
// Copying

namespace {

// Drives a progress hook through one copy: scale, own cancel flag while the hook has none, range, text.
class CopyProgress {
public:
    CopyProgress(UProgressHook* hook, int64 size, const FPath& source) : hook(hook) {
        if (!hook) return;
        // The hook's positions are 32-bit: a large file's byte positions are divided down to fit.
        scale = hook->getScale();
        if (scale < 1) scale = 1;
        if (size / scale > FFileSystem::kMaxProgressValue) scale = size / FFileSystem::kMaxProgressValue + 1;
        if (!hook->getCancelFlag()) {
            hook->setCancelFlag(&ownCancelFlag);
            usesOwnFlag = true;
        }
        hook->begin();
        hook->setMinimum(0);
        hook->setMaximum(static_cast<int32>(size / scale));
        hook->setValue(0);
        String text(kCopyingFileText);
        String path;
        source.getFullPath(path);
        text.append(path);
        hook->setText(text);
    }

    ~CopyProgress() {
        if (!hook) return;
        hook->end();
        if (usesOwnFlag && hook->getCancelFlag() == &ownCancelFlag) hook->setCancelFlag(nullptr);
    }

    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // Adds written bytes; true when the hook asks to cancel.
    bool advance(int64 written) {
        if (!hook) return false;
        position += written;
        hook->setValue(static_cast<int32>(position / scale));
        return hook->isCanceled();
    }

private:
    UProgressHook* hook;
    int64 scale = 1;
    int64 position = 0;
    uint8 ownCancelFlag = 0;
    bool usesOwnFlag = false;
};

} // namespace

namespace {

// A path of the same kind as the given one, named after it with a suffix, that does not exist yet.
IPtr<FPath> freeSibling(FFileSystem& system, FPath& path, const char8* suffix) {
    IPtr<FPath> sibling(static_cast<FPath*>(path.clone()), false);
    if (!sibling) return sibling;
    for (int32 attempt = 0; attempt < 100; ++attempt) {
        String name(path.name());
        name.appendFrom8(suffix);
        if (attempt > 0) {
            String number;
            number.printf8("-%d", static_cast<int>(attempt));
            name.append(number);
        }
        sibling->setName(name);
        if (!system.exists(sibling)) return sibling;
    }
    return IPtr<FPath>();
}

} // namespace

FPath* FFileSystem::copyFile(FPath* source, FFileSystem* targetSystem, FPath* target, UProgressHook* progress,
                             bool overwrite, int32* errorCode) {
    if (!source || !targetSystem || !target) return nullptr;
    if (!exists(source)) return nullptr;
    if (targetSystem->exists(target)) {
        if (!overwrite) return nullptr;
        // Replacing a file: the copy is written beside it and swapped in only when complete, so a failed or
        // cancelled copy leaves the old file whole.
        IPtr<FPath> partial = freeSibling(*targetSystem, *target, ".partial");
        IPtr<FPath> aside = freeSibling(*targetSystem, *target, ".replaced");
        if (!partial || !aside) return nullptr;
        const String asideName(aside->name());
        const String finalName(target->name());
        if (!copyFile(source, targetSystem, partial, progress, false, errorCode)) return nullptr;
        aside = IPtr<FPath>(static_cast<FPath*>(target->clone()), false);
        if (!aside || !targetSystem->rename(aside, asideName)) {
            targetSystem->removeFile(partial);
            return nullptr;
        }
        if (!targetSystem->rename(partial, finalName)) {
            targetSystem->rename(aside, finalName);
            targetSystem->removeFile(partial);
            return nullptr;
        }
        targetSystem->removeFile(aside);
        return target;
    }

    int64 size = 0;
    if (progress) {
        size = getFileSize(source);
        if (size < 1) progress = nullptr;
    }

    FStream* input = openStream(source, kOpenRead | kShareRead, errorCode);
    if (!input) return nullptr;
    FStream* output = targetSystem->createStream(target, kOpenWrite, errorCode);
    if (!output) {
        closeStream(input);
        return nullptr;
    }

    bool failed = false;
    {
        std::unique_ptr<char8[]> block(new (std::nothrow) char8[kCopyBlockSize]);
        CopyProgress report(progress, size, *source);
        if (!block) failed = true;
        int64 got = 0;
        while (!failed) {
            got = input->readRaw(block.get(), kCopyBlockSize);
            if (got <= 0) break;
            const int64 written = output->writeRaw(block.get(), got);
            if (written < got || report.advance(written)) failed = true;
        }
    }

    closeStream(input);
    targetSystem->closeStream(output);
    if (failed) {
        targetSystem->removeFile(target);
        return nullptr;
    }
    return target;
}

} // namespace Korvane
