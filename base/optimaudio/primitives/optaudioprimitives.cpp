// The portable vector primitives, the wrapper of the vector forms, the process-wide primitives and the
// "OptimAudio" procedures.
#include "base/optimaudio/primitives/optaudioprimitives.h"

#include "base/core/startup/onetimeprocedure.h"
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "base/optimaudio/processor/processorinfo.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace Korvane {

OptAudioprimitives* sAudioPrimitives = nullptr;

namespace {

void copyFloats(const float* source, float* destination, int32 count) {
    if (count > 0 && source != destination)
        std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
}

} // namespace

//------------------------------------------------------------------------------------------------------
// OptAudioprimitivesGeneric

void OptAudioprimitivesGeneric::destroy() {
    delete this;
}

int32 OptAudioprimitivesGeneric::scaleWithPeak(KR_OAP_PARAMS_SCALE_PEAK) {
    float p = peak ? *peak : 0.0f;
    for (int32 i = 0; i < count; ++i) {
        const float v = source[i] * gain;
        destination[i] = v;
        const float a = std::fabs(v);
        if (a > p) p = a;
    }
    if (peak) *peak = p;
    return 1;
}

int32 OptAudioprimitivesGeneric::ringBufferTransfer(KR_OAP_PARAMS_RING) {
    if (ringLength <= 0 || writePosition < 0 || writePosition >= ringLength || readPosition < 0 ||
        readPosition >= ringLength)
        return 1;
    while (count > 0) {
        // Room before the writing reaches the reading, or the end of the ring; equal positions: no delay.
        const int32 room = writePosition < readPosition ? readPosition - writePosition : ringLength - writePosition;
        const int32 chunk = count < room ? count : room;
        copyFloats(input, ring + writePosition, chunk);
        const int32 first = chunk < ringLength - readPosition ? chunk : ringLength - readPosition;
        copyFloats(ring + readPosition, output, first);
        copyFloats(ring, output + first, chunk - first);
        readPosition += chunk;
        if (readPosition >= ringLength) readPosition -= ringLength;
        writePosition += chunk;
        if (writePosition >= ringLength) writePosition -= ringLength;
        input += chunk;
        output += chunk;
        count -= chunk;
    }
    return 1;
}

int32 OptAudioprimitivesGeneric::fillAlternating(KR_OAP_PARAMS_FILL) {
    if (count <= 0) return 1;
    if (value == 0.0f) {
        std::memset(buffer, 0, static_cast<size_t>(count) * sizeof(float));
        return 1;
    }
    const float negative = -value;
    for (int32 i = 0; i < count; ++i)
        buffer[i] = (i & 1) ? negative : value;
    return 1;
}

int32 OptAudioprimitivesGeneric::copyScaled(KR_OAP_PARAMS_COPY_GAIN) {
    if (gain == 1.0f) {
        copyFloats(source, destination, count);
        return 1;
    }
    for (int32 i = 0; i < count; ++i)
        destination[i] = source[i] * gain;
    return 1;
}

int32 OptAudioprimitivesGeneric::copyScaledToMany(KR_OAP_PARAMS_TO_MANY) {
    if (n <= 0) return 1;
    if (n == 1 && gain == 1.0f) {
        copyFloats(source, destinations[0], count);
        return 1;
    }
    for (int32 i = 0; i < count; ++i) {
        const float v = source[i] * gain;
        for (int32 j = 0; j < n; ++j)
            destinations[j][i] = v;
    }
    return 1;
}

int32 OptAudioprimitivesGeneric::sumScaled(KR_OAP_PARAMS_FROM_MANY) {
    if (n <= 0) return 1;
    if (n == 1 && gain == 1.0f) {
        copyFloats(sources[0], destination, count);
        return 1;
    }
    for (int32 i = 0; i < count; ++i) {
        float sum = sources[0][i];
        for (int32 j = 1; j < n; ++j)
            sum += sources[j][i];
        destination[i] = sum * gain;
    }
    return 1;
}

int32 OptAudioprimitivesGeneric::addScaled(KR_OAP_PARAMS_COPY_GAIN) {
    for (int32 i = 0; i < count; ++i)
        destination[i] = source[i] * gain + destination[i];
    return 1;
}

int32 OptAudioprimitivesGeneric::addScaledToMany(KR_OAP_PARAMS_TO_MANY) {
    if (n <= 0) return 1;
    if (n == 1) return addScaled(count, source, destinations[0], gain);
    for (int32 i = 0; i < count; ++i) {
        const float v = source[i] * gain;
        for (int32 j = 0; j < n; ++j)
            destinations[j][i] = v + destinations[j][i];
    }
    return 1;
}

int32 OptAudioprimitivesGeneric::addSumScaled(KR_OAP_PARAMS_FROM_MANY) {
    if (n <= 0) return 1;
    for (int32 i = 0; i < count; ++i) {
        float sum = sources[0][i];
        for (int32 j = 1; j < n; ++j)
            sum += sources[j][i];
        destination[i] = sum * gain + destination[i];
    }
    return 1;
}

int32 OptAudioprimitivesGeneric::addAlternating(KR_OAP_PARAMS_FILL) {
    if (value == 0.0f) return 1;
    const float negative = -value;
    for (int32 i = 0; i < count; ++i)
        buffer[i] = buffer[i] + ((i & 1) ? negative : value);
    return 1;
}

int32 OptAudioprimitivesGeneric::exceeds(KR_OAP_PARAMS_TEST) {
    for (int32 i = 0; i < count; ++i)
        if (std::fabs(buffer[i]) > threshold) return 1;
    return 0;
}

int32 OptAudioprimitivesGeneric::copy(KR_OAP_PARAMS_COPY) {
    copyFloats(source, destination, count);
    return 1;
}

//------------------------------------------------------------------------------------------------------
// OptAudioprimitivesPIII: what has no vector code goes to the inner generic object

void OptAudioprimitivesPIII::destroy() {
    if (inner) inner->destroy();
    inner = nullptr;
    delete this;
}

int32 OptAudioprimitivesPIII::ringBufferTransfer(KR_OAP_PARAMS_RING) {
    return inner->ringBufferTransfer(KR_OAP_ARGS_RING);
}

int32 OptAudioprimitivesPIII::copy(KR_OAP_PARAMS_COPY) {
    return inner->copy(KR_OAP_ARGS_COPY);
}

//------------------------------------------------------------------------------------------------------
// Choice by processor and the process-wide primitives

int32 bestOptAudioprimitivesVariant() {
    if (ProcessorInfo::hasAvx2()) return 3;
    if (ProcessorInfo::hasSse3()) return 2;
    if (ProcessorInfo::hasSse2()) return 1;
    return 0;
}

OptAudioprimitives* makeOptAudioprimitives(int32 variant) {
    if (variant < 0 || variant > 3) return nullptr;
    if ((variant == 3 && !ProcessorInfo::hasAvx2()) || (variant == 2 && !ProcessorInfo::hasSse3()) ||
        (variant == 1 && !ProcessorInfo::hasSse2()))
        return nullptr;
    auto* generic = new (std::nothrow) OptAudioprimitivesGeneric;
    if (!generic || variant == 0) return generic;
    OptAudioprimitives* form = nullptr;
    switch (variant) {
    case 1:
        form = new (std::nothrow) OptAudioprimitivesPIII(generic);
        break;
    case 2:
        form = new (std::nothrow) OptAudioprimitivesPrescott(generic);
        break;
    default:
        form = new (std::nothrow) OptAudioprimitivesAVX2(generic);
        break;
    }
    return form ? form : generic; // the generic object does the same work
}

void createOptAudioprimitives() {
    releaseOptAudioprimitives();
    sAudioPrimitives = makeOptAudioprimitives(bestOptAudioprimitivesVariant());
}

void releaseOptAudioprimitives() {
    if (sAudioPrimitives) sAudioPrimitives->destroy();
    sAudioPrimitives = nullptr;
}

OptAudioprimitives& getAudioPrimitives() {
    if (OptAudioprimitives* installed = sAudioPrimitives) return *installed;
    struct Destroyer {
        void operator()(OptAudioprimitives* primitives) const { primitives->destroy(); }
    };
    static OptAudioprimitivesGeneric fallbackGeneric; // when no memory is left for the chosen form
    static const std::unique_ptr<OptAudioprimitives, Destroyer> kept(
        makeOptAudioprimitives(bestOptAudioprimitivesVariant()));
    return kept ? *kept : static_cast<OptAudioprimitives&>(fallbackGeneric);
}

bool startOptimAudio() {
    createIntFloatConverter();
    createOptAudioprimitives();
    return true;
}

bool stopOptimAudio() {
    releaseIntFloatConverter();
    releaseOptAudioprimitives();
    return true;
}

namespace {

OneTimeProcedure optimAudioStart(true, &startOptimAudio, "OptimAudio", 0);
OneTimeProcedure optimAudioStop(false, &stopOptimAudio, "OptimAudio", 50);

} // namespace

} // namespace Korvane
