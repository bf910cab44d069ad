// The content manager: the process-wide owner of the mounted content archives. Streaming makes sure it
// exists before it resolves a content URL.
#pragma once

namespace Korvane::KrMedia {

class ContentManager {
public:
    // The manager, created on first use.
    static ContentManager& instance();

    ContentManager(const ContentManager&) = delete;
    ContentManager& operator=(const ContentManager&) = delete;

private:
    ContentManager() = default;
};

} // namespace Korvane::KrMedia
