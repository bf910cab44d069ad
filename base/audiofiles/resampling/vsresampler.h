// The process-wide table of the seven interpolation strategies, one per sample type.
//
// The module's start-up procedure "VsResampler" (priority 50) creates both resamplers (instance) and its
// shut-down deletes them (destroy), as the engine's start-up and shut-down do; whatever is left is released
// with the other singletons when the module unloads, and none is made once shut-down has begun. Between
// the two, getStrategy is a plain read that any thread may call, the audio thread too: it neither
// allocates nor locks.
#pragma once

#include "base/audiofiles/resampling/vsresamplestrategy.h"
#include "base/core/object/fobject.h"

#include <atomic>

namespace Korvane {

template <typename T> class VsResampler : public FObject {
public:
    static const char8* staticClassName() { return "VsResampler"; }
    const char8* className() const override { return "VsResampler"; }
    bool isTypeOf(const char8* name, bool askBaseClass = true) const override {
        return classNameEquals(name, "VsResampler") || (askBaseClass && FObject::isTypeOf(name, true));
    }

    // The strategies in their table order.
    enum Strategy : int32 {
        kNearestNeighbor = 0,
        kLinear = 1,
        kQuadratic = 2,
        kCubic = 3,
        kHermite = 4,
        kSinc = 5,
        kSpline = 6,
        kStrategyCount = 7,
    };

    // The resampler of this sample type, made on first use with its seven strategies; null once shut-down
    // has begun (or when it could not be made).
    static VsResampler* instance() noexcept;
    // Deletes the resampler and its strategies and clears the process-wide pointer (shut-down).
    static void destroy() noexcept;
    // The resampler when it exists, without making one.
    static VsResampler* peek() noexcept { return current.load(std::memory_order_acquire); }

    // The strategy in table slot index (0 ... 6); null for any other index.
    VsIResampleStrategy<T>* getStrategy(int32 index) const noexcept;

    VsResampler(const VsResampler&) = delete;
    VsResampler& operator=(const VsResampler&) = delete;

private:
    VsResampler();
    ~VsResampler() override;

    static std::atomic<VsResampler*> current;
    // The same object for the release of singletons at unload.
    static FObject* registered;
    // The table: one owning slot per strategy index, filled by the constructor and emptied by the
    // destructor.
    static VsIResampleStrategy<T>* strategies[kStrategyCount];
};

extern template class VsResampler<float>;
extern template class VsResampler<double>;

} // namespace Korvane
