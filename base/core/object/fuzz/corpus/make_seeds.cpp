// Writes the seeds of the fuidtext fuzz target with FUID's own text writers. Not part of the build; see
// README.md beside it for the command.
#include "base/core/object/fuid.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace Korvane;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/fuidtext/";
    const FUID ids[] = {FUID(0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1), FUID(0, 0, 0, 1)};
    int index = 0;
    for (const FUID& id : ids) {
        char8 plain[FUID::kStringSize];
        char8 braced[FUID::kBracedStringSize];
        id.toString(plain);
        id.toBracedString(braced);
        std::ofstream(folder + "plain_" + std::to_string(index), std::ios::binary) << '\0' << plain;
        std::ofstream(folder + "braced_" + std::to_string(index), std::ios::binary) << '\1' << braced;
        ++index;
    }
    return 0;
}
