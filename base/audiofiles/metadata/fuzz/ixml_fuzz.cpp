// Audio metadata documents (root "BWFXML") on outside bytes, as a wave file's chunk hands them to the
// handler: read into an audio file's attribute set whose header gave the sample rate. Promises checked:
// - what the handler writes is well-formed XML;
// - a document read is written again, that document reads back, and writing it once more gives the same
//   bytes (a document that reads back to nothing is the one written from no attributes at all);
// - merging the attributes into the bytes as the previous document never fails to give a document.
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with the handler's own writer.
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/metadata/aixmlhandler.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/parser/fxmlparser2.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace Korvane;
using KrMedia::PAttributes;

namespace {

constexpr size_t kMaxInput = 64 * 1024;

// A new set as a wave file's header leaves it before the metadata is read.
PAttributes* newFileSet() {
    auto* set = new PAttributes;
    set->setFloat(AudioFileKeys::kSampleRate, 48000.0, 0);
    return set;
}

bool read(AIXmlHandler& handler, const std::string& bytes, PAttributes* set) {
    return handler.readFromBuffer(bytes.data(), static_cast<int64>(bytes.size()), set) == kResultOk;
}

// The document of the set; with previous, merged into it.
std::string write(AIXmlHandler& handler, PAttributes* set, const void* previous = nullptr, size_t size = 0) {
    void* bytes = const_cast<void*>(previous);
    int64 length = static_cast<int64>(size);
    if (handler.writeToBuffer(&bytes, &length, set) != kResultOk || !bytes || length < 0) std::abort();
    std::string document(static_cast<const char*>(bytes), static_cast<size_t>(length));
    AIXmlHandler::freeBuffer(bytes);
    // Well-formed, read by a conforming parser without handler.
    auto* parser = new FXmlParser2;
    FMemoryStream in(const_cast<char*>(document.data()), static_cast<int64>(document.size()));
    if (!parser->parse(&in)) std::abort();
    parser->release();
    return document;
}

void writeSeeds(const std::string& folder) {
    AIXmlHandler handler;
    {
        // The fixture written by this handler from every kind of value, read and written again.
        std::ifstream file(std::string(KR_SOURCE_DIR) + "/base/audiofiles/metadata/tests/data/written_full.xml",
                           std::ios::binary);
        const std::string fixture((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        PAttributes* set = newFileSet();
        if (read(handler, fixture, set)) std::ofstream(folder + "/full.xml", std::ios::binary) << write(handler, set);
        set->release();
    }
    {
        PAttributes* set = newFileSet();
        set->setString16("AudioNotes", u"take 3 < 4 & \u00e9\nsecond line", 0);
        set->setString16("AudioScene", u"12A", 0);
        set->setString16("AudioTake", u"3", 0);
        set->setFloat("MediaFrameRate", 29.97, 0);
        set->setFloat("AudioBWFLoudnessValue", -23.456, 0);
        set->setInt("PrivateInt", -7, 4);
        set->setFloat("PrivateFloat", 0.25, 0);
        set->setString8("PrivateText", "plain", 0);
        std::ofstream(folder + "/notes.xml", std::ios::binary) << write(handler, set);
        set->release();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KR_FUZZ_WRITE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput || size == 0) return 0;
    auto* handler = new AIXmlHandler;
    static const std::string nothing = [] {
        AIXmlHandler writer;
        PAttributes* set = newFileSet();
        std::string document = write(writer, set);
        set->release();
        return document;
    }();

    PAttributes* first = newFileSet();
    if (handler->readFromBuffer(data, static_cast<int64>(size), first) == kResultOk) {
        const std::string written = write(*handler, first);
        PAttributes* second = newFileSet();
        if (read(*handler, written, second)) {
            if (write(*handler, second) != written) std::abort();
        } else if (written != nothing) {
            std::abort();
        }
        second->release();
    }
    // The set's attributes merged into the bytes as the previous document.
    write(*handler, first, data, size);
    first->release();
    handler->release();
    return 0;
}
