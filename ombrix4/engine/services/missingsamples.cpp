#include "ombrix4/engine/services/missingsamples.h"

#include "ombrix4/engine/zoneops/samplefilefacts.h"

#include <atomic>
#include <mutex>

namespace Ombrix {

namespace {

std::atomic<MissingSampleRegistry*> gRegistry{nullptr};

// ASCII capitals to small letters and the backslash to the slash.
Korvane::char16 foldPathChar(Korvane::char16 c) {
    if (c >= u'A' && c <= u'Z') return static_cast<Korvane::char16>(c - u'A' + u'a');
    if (c == u'\\') return u'/';
    return c;
}

Korvane::String lowerRest(const Korvane::ConstString& text, Korvane::uint32 from) {
    Korvane::String rest;
    text.extract(rest, from);
    rest.toWideString();
    rest.toLower();
    rest.replaceChars16(u"\\", u'/');
    return rest;
}

} // namespace

Korvane::int32 comparePaths(const Korvane::ConstString& a, const Korvane::ConstString& b) {
    const Korvane::uint32 lengthA = a.length();
    const Korvane::uint32 lengthB = b.length();
    const Korvane::uint32 shorter = lengthA < lengthB ? lengthA : lengthB;
    for (Korvane::uint32 i = 0; i < shorter; ++i) {
        const Korvane::char16 x = a.charAt(i);
        const Korvane::char16 y = b.charAt(i);
        if (x > 127 || y > 127) return lowerRest(a, i).compare(lowerRest(b, i));
        const Korvane::char16 fx = foldPathChar(x);
        const Korvane::char16 fy = foldPathChar(y);
        if (fx != fy) return static_cast<Korvane::int32>(fx) - static_cast<Korvane::int32>(fy);
    }
    return static_cast<Korvane::int32>(lengthA) - static_cast<Korvane::int32>(lengthB);
}

Korvane::int32 MissingSampleRegistry::addPath(const Korvane::ConstString& path, const Description& description) {
    Korvane::LockGuard guard(lock);
    auto [it, inserted] = paths.try_emplace(Korvane::String(path));
    if (inserted) it->second.description = description;
    return ++it->second.count;
}

Korvane::int32 MissingSampleRegistry::removePath(const Korvane::ConstString& path) {
    Korvane::LockGuard guard(lock);
    auto it = paths.find(Korvane::String(path));
    if (it == paths.end()) return -1;
    const Korvane::int32 left = --it->second.count;
    if (left <= 0) {
        paths.erase(it);
        return 0;
    }
    return left;
}

MissingSampleFacts missingFactsOf(const SampleFileFacts& facts) {
    MissingSampleFacts out;
    out.fileSize = facts.fileSize;
    out.frameCount = static_cast<Korvane::uint64>(facts.frameCount);
    out.modificationTime = facts.modificationTime;
    out.sampleFormat = facts.sampleFormat;
    out.channelCount = facts.channelCount;
    out.bytesPerSample = facts.bytesPerSample;
    out.sampleRate = facts.sampleRate;
    return out;
}

MissingSampleRegistry::Position MissingSampleRegistry::findMissing(const Korvane::ConstString& path) {
    return paths.find(Korvane::String(path));
}

MissingSampleRegistry::Position MissingSampleRegistry::removeMissing(Position position) {
    return paths.erase(position);
}

MissingSampleRegistry::Entry& MissingSampleRegistry::missingEntry(const Korvane::ConstString& path) {
    return paths.try_emplace(Korvane::String(path)).first->second;
}

Korvane::int32 MissingSampleRegistry::count() {
    Korvane::LockGuard guard(lock);
    return static_cast<Korvane::int32>(paths.size());
}

MissingSampleRegistry& missingSampleRegistry() {
    static std::once_flag once;
    std::call_once(once, [] { gRegistry.store(new MissingSampleRegistry, std::memory_order_release); });
    return *gRegistry.load(std::memory_order_acquire);
}

Korvane::int32 missingSampleCount() {
    MissingSampleRegistry* registry = gRegistry.load(std::memory_order_acquire);
    return registry ? registry->count() : 0;
}

} // namespace Ombrix
