// The vector loops of the audio primitives, written once for both instruction sets. A vector form's
// source file includes this inside a namespace of its own after naming its instruction set V (a policy
// of processor/vectorisa.h) and KR_VECTOR_FUNCTION (the target attribute of its functions). Whole vectors
// first, then the rest one sample at a time, each sample computed as the generic loop computes it.
//
// Included only by optaudioprimitivessse2.cpp and optaudioprimitivesavx2.cpp.

using F = V::F;

KR_VECTOR_FUNCTION inline F magnitude(F v) {
    return V::bitAnd(v, V::fromBits(V::set1i(0x7FFFFFFF)));
}

inline void copyFloats(const float* source, float* destination, int32 count) {
    if (count > 0 && source != destination)
        std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
}

struct Operations {
    KR_VECTOR_FUNCTION static int32 scaleWithPeak(OptAudioprimitives*, KR_OAP_PARAMS_SCALE_PEAK) {
        float p = peak ? *peak : 0.0f;
        const F g = V::set1(gain);
        F peaks = V::set1(p);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N) {
            const F v = V::mul(V::load(source + i), g);
            V::store(destination + i, v);
            peaks = V::max(magnitude(v), peaks); // a NaN magnitude keeps the lane's peak
        }
        p = V::largest(peaks, p);
        for (; i < count; ++i) {
            const float v = source[i] * gain;
            destination[i] = v;
            const float a = std::fabs(v);
            if (a > p) p = a;
        }
        if (peak) *peak = p;
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 fillAlternating(OptAudioprimitives*, KR_OAP_PARAMS_FILL) {
        if (count <= 0) return 1;
        if (value == 0.0f) {
            std::memset(buffer, 0, static_cast<size_t>(count) * sizeof(float));
            return 1;
        }
        const float negative = -value;
        const F pattern = V::setPair(value, negative); // N is even: lane parity is index parity
        int32 i = 0;
        for (; i + V::N <= count; i += V::N)
            V::store(buffer + i, pattern);
        for (; i < count; ++i)
            buffer[i] = (i & 1) ? negative : value;
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 copyScaled(OptAudioprimitives*, KR_OAP_PARAMS_COPY_GAIN) {
        if (gain == 1.0f) {
            copyFloats(source, destination, count);
            return 1;
        }
        const F g = V::set1(gain);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N)
            V::store(destination + i, V::mul(V::load(source + i), g));
        for (; i < count; ++i)
            destination[i] = source[i] * gain;
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 copyScaledToMany(OptAudioprimitives*, KR_OAP_PARAMS_TO_MANY) {
        if (n <= 0) return 1;
        if (n == 1 && gain == 1.0f) {
            copyFloats(source, destinations[0], count);
            return 1;
        }
        const F g = V::set1(gain);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N) {
            const F v = V::mul(V::load(source + i), g);
            for (int32 j = 0; j < n; ++j)
                V::store(destinations[j] + i, v);
        }
        for (; i < count; ++i) {
            const float v = source[i] * gain;
            for (int32 j = 0; j < n; ++j)
                destinations[j][i] = v;
        }
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 sumScaled(OptAudioprimitives*, KR_OAP_PARAMS_FROM_MANY) {
        if (n <= 0) return 1;
        if (n == 1 && gain == 1.0f) {
            copyFloats(sources[0], destination, count);
            return 1;
        }
        const F g = V::set1(gain);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N) {
            F sum = V::load(sources[0] + i);
            for (int32 j = 1; j < n; ++j)
                sum = V::add(sum, V::load(sources[j] + i));
            V::store(destination + i, V::mul(sum, g));
        }
        for (; i < count; ++i) {
            float sum = sources[0][i];
            for (int32 j = 1; j < n; ++j)
                sum += sources[j][i];
            destination[i] = sum * gain;
        }
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 addScaled(OptAudioprimitives*, KR_OAP_PARAMS_COPY_GAIN) {
        const F g = V::set1(gain);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N)
            V::store(destination + i, V::add(V::mul(V::load(source + i), g), V::load(destination + i)));
        for (; i < count; ++i)
            destination[i] = source[i] * gain + destination[i];
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 addScaledToMany(OptAudioprimitives* self, KR_OAP_PARAMS_TO_MANY) {
        if (n <= 0) return 1;
        if (n == 1) return addScaled(self, count, source, destinations[0], gain);
        const F g = V::set1(gain);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N) {
            const F v = V::mul(V::load(source + i), g);
            for (int32 j = 0; j < n; ++j)
                V::store(destinations[j] + i, V::add(v, V::load(destinations[j] + i)));
        }
        for (; i < count; ++i) {
            const float v = source[i] * gain;
            for (int32 j = 0; j < n; ++j)
                destinations[j][i] = v + destinations[j][i];
        }
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 addSumScaled(OptAudioprimitives*, KR_OAP_PARAMS_FROM_MANY) {
        if (n <= 0) return 1;
        const F g = V::set1(gain);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N) {
            F sum = V::load(sources[0] + i);
            for (int32 j = 1; j < n; ++j)
                sum = V::add(sum, V::load(sources[j] + i));
            V::store(destination + i, V::add(V::mul(sum, g), V::load(destination + i)));
        }
        for (; i < count; ++i) {
            float sum = sources[0][i];
            for (int32 j = 1; j < n; ++j)
                sum += sources[j][i];
            destination[i] = sum * gain + destination[i];
        }
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 addAlternating(OptAudioprimitives*, KR_OAP_PARAMS_FILL) {
        if (value == 0.0f) return 1;
        const float negative = -value;
        const F pattern = V::setPair(value, negative);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N)
            V::store(buffer + i, V::add(V::load(buffer + i), pattern));
        for (; i < count; ++i)
            buffer[i] = buffer[i] + ((i & 1) ? negative : value);
        return 1;
    }

    KR_VECTOR_FUNCTION static int32 exceeds(OptAudioprimitives*, KR_OAP_PARAMS_TEST) {
        const F limit = V::set1(threshold);
        int32 i = 0;
        for (; i + V::N <= count; i += V::N)
            if (V::any(V::greater(magnitude(V::load(buffer + i)), limit))) return 1;
        for (; i < count; ++i)
            if (std::fabs(buffer[i]) > threshold) return 1;
        return 0;
    }
};
