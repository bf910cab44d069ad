// Writes the seeds of the urltext and nativepath fuzz targets with the path family's own writers (URL
// text, full path, stored Windows form as convertStoredText reads it). Not part of the build; see README.md
// beside it for the command.
#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

using Bytes = std::vector<uint8_t>;

std::string folder;

void save(const char* target, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + target + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void append(Bytes& bytes, const ConstString& text, bool wide) {
    for (uint32 i = 0; i < text.length(); ++i) {
        const char16 c = text.getChar16(i);
        bytes.push_back(static_cast<uint8_t>(c));
        if (wide) bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
}

void separator(Bytes& bytes, bool wide) {
    bytes.push_back(0);
    if (wide) bytes.push_back(0);
}

void urlSeeds() {
    FUrl web(String("http"), String("example.invalid"), 8080, String("a%20b/take.wav"), String("user"), String("pw"));
    FUrl secure(String("https"), String("[::1]"), 443, String("folder/"), String(), String());
    FUrl file(String("file"), String(), 0, String("/home/x/Samples/Kick.wav"), String(), String());
    FUrl vendor(String("qevsound"), String("ABCD"), 0, String("Drums/Kick.wav"), String(), String());
    const FUrl* urls[] = {&web, &secure, &file, &vendor};
    int index = 0;
    for (const FUrl* url : urls) {
        String text;
        url->getUrlText(text);
        Bytes plain{0};
        append(plain, text, false);
        separator(plain, false);
        append(plain, String("Sub Folder"), false);
        save("urltext", "url_" + std::to_string(index), plain);
        Bytes wide{1 | 4};
        append(wide, text, true);
        separator(wide, true);
        append(wide, String(u"T\u00F6ne \u266B"), true);
        save("urltext", "url_wide_" + std::to_string(index), wide);
        ++index;
    }
    // A URL, then a second text that changes part of it (the user's credentials written as the handler
    // reads them).
    String first;
    web.getUrlText(first);
    Bytes twoSteps{2};
    append(twoSteps, first, false);
    separator(twoSteps, false);
    append(twoSteps, String("alice:s3cret@other.invalid:81/x/y.txt"), false);
    save("urltext", "two_steps", twoSteps);
}

void pathSeeds() {
    FNPath file(String("/home/x/Samples/Kick 01.wav"), FPath::kFile);
    FNPath folderPath(String("/home/x/Samples/"), FPath::kFolder);
    FNPath relative(String("../Loops/loop.aif"), FPath::kFile);
    FNPath archive(String("qevsound://ABCD/Drums/Kick.wav"), FPath::kFile);
    const FNPath* paths[] = {&file, &folderPath, &relative, &archive};
    int index = 0;
    for (const FNPath* path : paths) {
        String text;
        path->getFullPath(text);
        for (uint8_t mode = 0; mode < 4; ++mode) {
            Bytes bytes{static_cast<uint8_t>(mode << 1)};
            append(bytes, text, false);
            if (mode == 2) {
                separator(bytes, false);
                String base;
                folderPath.getFullPath(base);
                append(bytes, base, false);
            }
            save("nativepath", "path_" + std::to_string(index) + "_mode" + std::to_string(mode), bytes);
        }
        ++index;
    }
    // The Windows form a stored path of the other platform has: the native text with backslashes and a
    // drive in front.
    String stored;
    file.getFullPath(stored);
    stored.replaceChars16(u"/", u'\\');
    stored.insertAt(0, ConstString(u"C:"));
    Bytes windows{1 | (1 << 1)};
    append(windows, stored, true);
    save("nativepath", "stored_windows_form", windows);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 1;
    }
    folder = argv[1];
    urlSeeds();
    pathSeeds();
    return 0;
}
