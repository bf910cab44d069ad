// Writes module parameter streams the way the document side does (header word, entry count, then plain and
// data entries), in either byte order; for tests, seeds and the stream's fuzz target.
#pragma once

#include "base/plugininterface/host/memorystream.h"
#include "ombrix4/engine/core/moduleprocessor.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Ombrix::EngineTest {

class StreamBytes {
public:
    explicit StreamBytes(bool swapped = false, unsigned char version = 1) : swapped(swapped) {
        bytes = {version, static_cast<unsigned char>(swapped ? 1 : 0), 0, 0};
    }
    StreamBytes& word(uint32 v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        if (swapped) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    StreamBytes& number(double v) {
        unsigned char b[8];
        std::memcpy(b, &v, 8);
        if (swapped)
            for (int i = 0; i < 4; ++i)
                std::swap(b[i], b[7 - i]);
        bytes.insert(bytes.end(), b, b + 8);
        return *this;
    }
    StreamBytes& value(uint32 id, double v) { return word(id).number(v); }
    StreamBytes& data(uint32 id, const std::vector<char>& d) {
        word(0xFFFFFFFFu).word(id).word(static_cast<uint32>(d.size()));
        bytes.insert(bytes.end(), d.begin(), d.end());
        return *this;
    }
    tresult restore(ModuleProcessor& m) const {
        std::vector<unsigned char> copy = bytes;
        Korvane::MemoryStream stream(copy.data(), static_cast<Korvane::int64>(copy.size()));
        return m.setState(&stream);
    }
    std::vector<unsigned char> bytes;

private:
    bool swapped;
};

// A module without components that records every entry a restored stream gives it, in order.
class StateRecorder : public ModuleProcessor {
public:
    struct Entry {
        uint32 id;
        bool isData;
        double value;
        std::vector<char> data;
    };
    int32 process(EngineProcessData&) override { return 0; }
    bool prepareParameterValue(uint32, double) override { return true; }
    void setParameter(uint32 id, double value) override { entries.push_back({id, false, value, {}}); }
    void setParameterData(uint32 id, Korvane::IBStream* stream) override {
        Entry entry{id, true, 0.0, {}};
        char buffer[256];
        Korvane::int32 got = 0;
        while (stream->read(buffer, sizeof buffer, &got) == Korvane::kResultOk && got > 0)
            entry.data.insert(entry.data.end(), buffer, buffer + got);
        entries.push_back(std::move(entry));
    }
    // The recorded entries written again as a stream.
    StreamBytes rewrite(bool swapped = false) const {
        StreamBytes s(swapped);
        s.word(static_cast<uint32>(entries.size()));
        for (const Entry& e : entries)
            if (e.isData)
                s.data(e.id, e.data);
            else
                s.value(e.id, e.value);
        return s;
    }
    // Same identifiers, kinds, data and (bit for bit) values.
    bool sameEntries(const StateRecorder& other) const {
        if (entries.size() != other.entries.size()) return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry &a = entries[i], &b = other.entries[i];
            if (a.id != b.id || a.isData != b.isData || a.data != b.data ||
                std::memcmp(&a.value, &b.value, sizeof a.value) != 0)
                return false;
        }
        return true;
    }
    std::vector<Entry> entries;
};

} // namespace Ombrix::EngineTest
