// The families as instances of the one ladder kernel, each kernel instantiated here for 1 to 8 channels, and
// their dispatchers.
#include "base/dsp/filterkernels/filterkernels.h"

#include "base/dsp/filterkernels/ladderkernel.h"

namespace DSP {

// Defines the kernel template KERNEL as the ladder of STAGES stages with post-pass POST, instantiates it for one
// to eight channels and defines the dispatcher DISPATCH that picks the instance by channel count.
#define KR_DSP_FILTER_FAMILY(KERNEL, DISPATCH, STAGES, POST)                                                           \
    template <int K> void KERNEL(FilterKernelState& state, float* samples, int32_t frameCount) {                       \
        ladderKernel<STAGES, POST, K>(state, samples, frameCount);                                                     \
    }                                                                                                                  \
    template void KERNEL<1>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<2>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<3>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<4>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<5>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<6>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<7>(FilterKernelState&, float*, int32_t);                                                      \
    template void KERNEL<8>(FilterKernelState&, float*, int32_t);                                                      \
    void DISPATCH(FilterKernelState& state, float* samples, int32_t frameCount, int32_t channels) {                    \
        switch (channels) {                                                                                            \
        case 1:                                                                                                        \
            return KERNEL<1>(state, samples, frameCount);                                                              \
        case 2:                                                                                                        \
            return KERNEL<2>(state, samples, frameCount);                                                              \
        case 3:                                                                                                        \
            return KERNEL<3>(state, samples, frameCount);                                                              \
        case 4:                                                                                                        \
            return KERNEL<4>(state, samples, frameCount);                                                              \
        case 5:                                                                                                        \
            return KERNEL<5>(state, samples, frameCount);                                                              \
        case 6:                                                                                                        \
            return KERNEL<6>(state, samples, frameCount);                                                              \
        case 7:                                                                                                        \
            return KERNEL<7>(state, samples, frameCount);                                                              \
        case 8:                                                                                                        \
            return KERNEL<8>(state, samples, frameCount);                                                              \
        default:                                                                                                       \
            return;                                                                                                    \
        }                                                                                                              \
    }

KR_DSP_FILTER_FAMILY(classicKernel, classicDispatch, 2, PostPass::None)
KR_DSP_FILTER_FAMILY(tubeDriveKernel, tubeDriveDispatch, 2, PostPass::TubeDrive)
KR_DSP_FILTER_FAMILY(hardClipKernel, hardClipDispatch, 2, PostPass::HardClip)
KR_DSP_FILTER_FAMILY(bitRedKernel, bitRedDispatch, 2, PostPass::BitRed)
KR_DSP_FILTER_FAMILY(rateRedKernel, rateRedDispatch, 2, PostPass::RateRed)

KR_DSP_FILTER_FAMILY(processPlain3, dispatchPlain3, 3, PostPass::None)
KR_DSP_FILTER_FAMILY(processPlain4, dispatchPlain4, 4, PostPass::None)
KR_DSP_FILTER_FAMILY(processTubeDrive3, dispatchTubeDrive3, 3, PostPass::TubeDrive)
KR_DSP_FILTER_FAMILY(processTubeDrive4, dispatchTubeDrive4, 4, PostPass::TubeDrive)
KR_DSP_FILTER_FAMILY(processHardClip3, dispatchHardClip3, 3, PostPass::HardClip)
KR_DSP_FILTER_FAMILY(processHardClip4, dispatchHardClip4, 4, PostPass::HardClip)
KR_DSP_FILTER_FAMILY(processBitRed3, dispatchBitRed3, 3, PostPass::BitRed)
KR_DSP_FILTER_FAMILY(processBitRed4, dispatchBitRed4, 4, PostPass::BitRed)
KR_DSP_FILTER_FAMILY(processRateRed3, dispatchRateRed3, 3, PostPass::RateRed)
KR_DSP_FILTER_FAMILY(processRateRed4, dispatchRateRed4, 4, PostPass::RateRed)

#undef KR_DSP_FILTER_FAMILY

} // namespace DSP
