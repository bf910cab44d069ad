// The lines of data/date_cases.txt (made with Python's datetime, calendar, time and email.utils modules
// by make_date_cases.py): a tag, numeric fields and, for some tags, a text to the end of the line.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Korvane::ValuesTest {

struct DateCase {
    std::string tag;
    std::string zone; // moment lines
    std::vector<long long> numbers;
    std::string text; // inet and moment lines
    std::string line;
};

// Every line of a tag. Moment lines carry the zone before their numbers; inet and moment lines end in a
// text after `count` numbers.
inline std::vector<DateCase> dateCases(const std::string& tag, size_t count) {
    std::ifstream file(KR_TEST_DATA_DIR "/values/tests/data/date_cases.txt");
    std::vector<DateCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        DateCase c;
        in >> c.tag;
        if (c.tag != tag) continue;
        if (tag == "moment") in >> c.zone;
        for (size_t i = 0; i < count; ++i) {
            long long n = 0;
            in >> n;
            c.numbers.push_back(n);
        }
        if (!in) continue;
        std::getline(in >> std::ws, c.text);
        c.line = line;
        cases.push_back(c);
    }
    return cases;
}

} // namespace Korvane::ValuesTest
