#include "base/io/xml/document/comment.h"

namespace Korvane {

bool Comment::write(IBStream* target) {
    return writeText8(target, "<!--") && writeWideUtf8(target, name) && writeText8(target, "-->");
}

} // namespace Korvane
