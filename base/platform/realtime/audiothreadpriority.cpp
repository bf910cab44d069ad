#include "base/platform/realtime/audiothreadpriority.h"

namespace Korvane {

namespace {
constexpr const char8* kAudioTask = "Pro Audio";
}

AudioThreadPriority::ServiceLoader AudioThreadPriority::systemLoader() {
    return {&Os::openAudioScheduler, &Os::closeAudioScheduler};
}

AudioThreadPriority& AudioThreadPriority::instance() {
    // Destroyed at process exit, which releases the service.
    static AudioThreadPriority object;
    return object;
}

AudioThreadPriority::AudioThreadPriority(ServiceLoader loader) : loader(loader) {
    acquire();
}

AudioThreadPriority::~AudioThreadPriority() {
    release();
}

void AudioThreadPriority::acquire() {
    if (loaded) {
        ++holderCount;
        return;
    }
    if (loadFailed) return;
    Os::AudioSchedulerEntries opened;
    if (loader.open && loader.open(opened)) {
        entries = opened;
        loaded = true;
        ++holderCount;
    } else {
        loadFailed = true;
    }
}

void AudioThreadPriority::release() {
    if (!loaded) return;
    if (--holderCount > 0) return;
    holderCount = 0;
    entries = Os::AudioSchedulerEntries();
    loaded = false;
    if (loader.close) loader.close();
}

bool AudioThreadPriority::isAvailable() const {
    return entries.registerThread && entries.setLevel && entries.revertThread;
}

AudioThreadPriority::Handle AudioThreadPriority::setThreadAudioPriority(bool enable, bool critical, Handle previous) {
    if (entries.revertThread && previous) entries.revertThread(previous);
    if (!enable) return nullptr;
    Handle handle = nullptr;
    if (entries.registerThread) {
        uint32 taskIndex = 0;
        handle = entries.registerThread(kAudioTask, &taskIndex);
    }
    if (entries.setLevel && handle) entries.setLevel(handle, critical ? Os::kAudioLevelCritical : Os::kAudioLevelHigh);
    return handle;
}

AudioThreadPriority::Handle AudioThreadPriority::applyRealtimeLevel(int32 level, Handle held) {
    if (level > 24) return setThreadAudioPriority(true, level > 25, held);
    if (held) return setThreadAudioPriority(false, false, held);
    return nullptr;
}

} // namespace Korvane
