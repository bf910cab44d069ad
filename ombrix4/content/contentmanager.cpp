#include "ombrix4/content/contentmanager.h"

namespace Korvane::KrMedia {

ContentManager& ContentManager::instance() {
    static ContentManager manager;
    return manager;
}

} // namespace Korvane::KrMedia
