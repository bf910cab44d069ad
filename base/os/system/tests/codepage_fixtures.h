// Reads tests/data/codepage_fixtures.txt, the expected results made with Python's codecs and
// unicodedata by tools/gen_codepage_fixtures.py.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Korvane::Os::Test {

using Record = std::vector<std::string>; // the fields after the record's kind

// All records of one kind, in file order.
inline const std::vector<Record>& fixtureRecords(const std::string& kind) {
    static const std::map<std::string, std::vector<Record>> records = [] {
        std::map<std::string, std::vector<Record>> byKind;
        std::ifstream in(KR_TEST_DATA_DIR "/system/tests/data/codepage_fixtures.txt");
        if (!in) throw std::runtime_error("codepage_fixtures.txt not found");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string recordKind, field;
            fields >> recordKind;
            Record record;
            while (fields >> field)
                record.push_back(field);
            byKind[recordKind].push_back(record);
        }
        return byKind;
    }();
    static const std::vector<Record> none;
    auto it = records.find(kind);
    return it == records.end() ? none : it->second;
}

inline uint32_t hexValue(const std::string& text) {
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

inline std::string bytesFromHex(const std::string& text) {
    std::string out;
    if (text == "-") return out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(hexValue(text.substr(i, 2))));
    return out;
}

inline std::u16string unitsFromHex(const std::string& text) {
    std::u16string out;
    if (text == "-") return out;
    for (size_t i = 0; i + 3 < text.size(); i += 4)
        out.push_back(static_cast<char16_t>(hexValue(text.substr(i, 4))));
    return out;
}

} // namespace Korvane::Os::Test
