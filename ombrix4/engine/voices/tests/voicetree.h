// A slot's voice-manager tree for the tests: the instance's pools and limiter, a root and a program manager,
// and a way to play notes through a manager the way a zone does.
#pragma once

#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/voices/tests/voicetestsupport.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/voices/voiceresources.h"

namespace Ombrix::VoiceTest {

class Tree {
public:
    explicit Tree(int32 voiceCount = 128)
        : pool(new VoiceDataPool(voiceCount)), records(new AllocDataPool), limiter(new VoiceResourceLimiter(pool)),
          root(new InstanceVoiceManager(pool, records, limiter)), program(new VoiceManager(true)) {
        pool->addVoiceManager(root);
        program->setParent(root);
    }
    ~Tree() {
        pool->removeVoiceManager(root);
        root->shutdown();
        for (VoiceManager* m : extra)
            m->release();
        program->release();
        root->release();
        limiter->release();
        records->release();
        pool->release();
    }
    // A manager below another one (released with the tree).
    VoiceManager* addLayer(VoiceManager* parent, bool programLevel = false) {
        auto* m = new VoiceManager(programLevel);
        m->setParent(parent);
        extra.push_back(m);
        return m;
    }
    // Starts one voice of a note through a manager, as a zone does; null when refused.
    Voice* play(VoiceManager* manager, ZoneProcessor* zone, int32 key, int32 noteId, int64 time, int32 group = -1,
                bool retriggered = false) {
        VoiceStartInfo request = makeRequest(zone, key, time, noteId);
        request.voiceGroup = group;
        request.isRetriggeredNote = retriggered ? 1 : 0;
        request.triggerMode = triggerMode;
        lastRequest = request;
        Voice* v = manager->startVoice(request, ignoreLimits);
        if (!v) return nullptr;
        v->start(request);
        v->setState(kVoicePlaying);
        lastRequest = request;
        return v;
    }
    // What the zone would see at the next block's end: stopped voices finish, records reset.
    void endBlock() {
        root->endOfBlock();
        root->beginBlock();
    }

    VoiceDataPool* pool;
    AllocDataPool* records;
    VoiceResourceLimiter* limiter;
    InstanceVoiceManager* root;
    VoiceManager* program;
    std::vector<VoiceManager*> extra;
    VoiceStartInfo lastRequest;
    bool ignoreLimits = false;
    int32 triggerMode = kTriggerNormal; // what the zone puts into its requests
};

inline bool isStopped(const Voice* v) {
    return v->info.stopping != 0;
}

} // namespace Ombrix::VoiceTest
