// The process-wide registry of missing samples: the path of every sample that could not be opened, with
// how many zones miss it, so that the user interface can report the count and let the user search for
// them. Paths that differ only in the case of ASCII letters and in backslashes against slashes name one
// entry.
#pragma once

#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"

#include <map>

namespace Ombrix {

struct SampleFileFacts;

// What was last known about a missing sample's file (all zero when nothing was).
struct MissingSampleFacts {
    Korvane::uint64 fileSize = 0;
    Korvane::uint64 frameCount = 0;
    Korvane::uint32 modificationTime = 0;
    Korvane::uint32 sampleFormat = 0;
    Korvane::uint32 channelCount = 0;
    Korvane::uint32 bytesPerSample = 0;
    float sampleRate = 0.0f;
};

// The missing-sample facts taken from a sample's cached file facts.
MissingSampleFacts missingFactsOf(const SampleFileFacts& facts);

// Below, equal to or above 0 as path a sorts before, equal to or after path b.
Korvane::int32 comparePaths(const Korvane::ConstString& a, const Korvane::ConstString& b);

class MissingSampleRegistry {
public:
    using Description = MissingSampleFacts;
    struct Entry {
        Korvane::int32 count = 0;
        Description description{};
    };
    struct PathOrder {
        bool operator()(const Korvane::String& a, const Korvane::String& b) const { return comparePaths(a, b) < 0; }
    };

    // Every access to the map goes through this lock.
    Korvane::FLock lock{"FLock"};
    std::map<Korvane::String, Entry, PathOrder> paths;

    // Adds one count of the path (a new path keeps the description) and answers its count.
    Korvane::int32 addPath(const Korvane::ConstString& path, const Description& description);
    // Removes one count of the path, dropping it at 0; the new count, or -1 when the path is not there.
    Korvane::int32 removePath(const Korvane::ConstString& path);
    Korvane::int32 count();

    // For callers that hold the lock themselves (the missing-files search, the import report); these take
    // no lock.
    using Position = std::map<Korvane::String, Entry, PathOrder>::iterator;
    // The entry of the path, or paths.end().
    Position findMissing(const Korvane::ConstString& path);
    // Removes one entry; the position after it.
    Position removeMissing(Position position);
    // The entry of the path, made with count 0 and zero facts when there is none.
    Entry& missingEntry(const Korvane::ConstString& path);
};

// The registry, created empty on the first call (once, whichever thread calls first).
MissingSampleRegistry& missingSampleRegistry();
// The number of paths in the registry; 0 (without creating it) when there is none yet.
Korvane::int32 missingSampleCount();

} // namespace Ombrix
