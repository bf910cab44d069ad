#include "ombrix4/streaming/filters/streamfilter.h"

#include "ombrix4/streaming/filters/psolastreamfilter.h"
#include "ombrix4/streaming/timestretch/elastiquefilters.h"

namespace Ombrix {

int32 streamFilterKindOfPitchMode(int32 pitchMode) {
    switch (pitchMode) {
    case 1:
        return kStreamFilterPSOLA;
    case 2:
        return kStreamFilterEffDirect;
    case 3:
        return kStreamFilterProDirect;
    case 4:
        return kStreamFilterSoloist;
    case 5:
        return kStreamFilterSoloistAlt;
    default:
        return -1;
    }
}

bool VoiceStreamFilter::setStreamPosition(int64, int64, int64) {
    return true;
}
bool VoiceStreamFilter::setReverse(bool) {
    return true;
}

void runVoiceFilterIdlePass() {
    Korvane::FMessage idle("Idle");
    VoiceStreamFilterPool<VoicePSOLAStreamFilter>::instance().notify(idle);
    VoiceStreamFilterPool<VoiceElastiqueStreamFilter>::instance().notify(idle);
    VoiceStreamFilterPool<VoiceElastiqueEffDirectStreamFilter>::instance().notify(idle);
    VoiceStreamFilterPool<VoiceElastiqueProDirectStreamFilter>::instance().notify(idle);
}

StreamFilter* StreamFilterFactory::create(int32 kind, SampleStream* stream) {
    switch (kind) {
    case kStreamFilterProDirect:
        return new ElastiqueProDirectStreamFilter(stream);
    case kStreamFilterEffDirect:
        return new ElastiqueEffDirectStreamFilter(stream);
    case kStreamFilterSoloist:
    case kStreamFilterSoloistAlt:
        return new ElastiqueStreamFilter(stream, kind);
    case kStreamFilterPSOLA:
        return new PSOLAStreamFilter(stream);
    default:
        return nullptr;
    }
}

void StreamFilterFactory::destroy(StreamFilter* filter) {
    delete filter;
}

} // namespace Ombrix
