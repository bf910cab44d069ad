// Helpers shared by the audio file tests: the shared temporary folder and whole-file bytes, native paths and
// a holder of one reference.
#pragma once

#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"
#include "base/os/tests/temporaryfolder.h"

#include <string>

namespace Korvane::AudioFileTestSupport {

using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;

// A new native path (one reference for the caller).
inline FNPath* nativePath(const std::string& text) {
    String string;
    string.assignFromUtf8(text.c_str());
    return new FNPath(string, FPath::kFile);
}

// Holds one reference to an object and releases it at the end.
template <class T> struct Ref {
    explicit Ref(T* object) : object(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (object) object->release();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
    T* object;
};

} // namespace Korvane::AudioFileTestSupport
