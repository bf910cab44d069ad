#include "base/audiofiles/resampling/vsresampler.h"

#include "base/core/object/singleton.h"
#include "base/core/startup/onetimeprocedure.h"

#include <mutex>
#include <new>

namespace Korvane {

template <typename T> std::atomic<VsResampler<T>*> VsResampler<T>::current{nullptr};
template <typename T> FObject* VsResampler<T>::registered = nullptr;
template <typename T> VsIResampleStrategy<T>* VsResampler<T>::strategies[kStrategyCount] = {};

namespace {

// Only the making of a resampler takes it (start-up); reading the table never does.
std::mutex& creationLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

template <typename T> VsResampler<T>::VsResampler() {
    strategies[kNearestNeighbor] = new VsResampleNearestNeighbor<T>;
    strategies[kLinear] = new VsResampleLinear<T>;
    strategies[kQuadratic] = new VsResampleQuadratic<T>;
    strategies[kCubic] = new VsResampleCubic<T>;
    strategies[kHermite] = new VsResampleHermite<T>;
    strategies[kSinc] = new VsResampleSinc<T>;
    strategies[kSpline] = new VsResampleSpline<T>;
}

template <typename T> VsResampler<T>::~VsResampler() {
    VsResampler* self = this;
    current.compare_exchange_strong(self, nullptr);
    if (registered == this) registered = nullptr;
    for (VsIResampleStrategy<T>*& strategy : strategies) {
        delete strategy;
        strategy = nullptr;
    }
}

template <typename T> VsResampler<T>* VsResampler<T>::instance() noexcept {
    if (VsResampler* resampler = current.load(std::memory_order_acquire)) return resampler;
    std::lock_guard<std::mutex> guard(creationLock());
    if (VsResampler* resampler = current.load(std::memory_order_acquire)) return resampler;
    if (isShutdownStarted()) return nullptr;
    VsResampler* resampler = nullptr;
    try {
        resampler = new VsResampler;
    } catch (const std::bad_alloc&) {
        for (VsIResampleStrategy<T>*& strategy : strategies) {
            delete strategy;
            strategy = nullptr;
        }
        return nullptr;
    }
    registered = resampler;
    registerSingleton(&registered);
    current.store(resampler, std::memory_order_release);
    return resampler;
}

template <typename T> void VsResampler<T>::destroy() noexcept {
    std::lock_guard<std::mutex> guard(creationLock());
    VsResampler* resampler = current.exchange(nullptr);
    if (resampler) resampler->release();
}

template <typename T> VsIResampleStrategy<T>* VsResampler<T>::getStrategy(int32 index) const noexcept {
    if (index < 0 || index >= kStrategyCount) return nullptr;
    return strategies[index];
}

template class VsResampler<float>;
template class VsResampler<double>;

namespace {

// Both tables exist before any voice asks for a strategy, and go at shut-down. (The engine's own start-up
// and shut-down make the same calls; whichever comes first does the work.)
bool startResamplers() {
    return VsResampler<float>::instance() && VsResampler<double>::instance();
}

bool stopResamplers() {
    VsResampler<float>::destroy();
    VsResampler<double>::destroy();
    return true;
}

OneTimeProcedure resamplerStart(true, &startResamplers, "VsResampler", 50);
OneTimeProcedure resamplerStop(false, &stopResamplers, "VsResampler", 50);

} // namespace

} // namespace Korvane
