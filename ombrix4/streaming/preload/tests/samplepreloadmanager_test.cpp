#include "ombrix4/streaming/preload/samplepreloadmanager.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/wave/tests/wavetesthelpers.h"
#include "ombrix4/engine/components/datacontainer.h"
#include "ombrix4/engine/components/sharedstreams.h"
#include "ombrix4/streaming/samplestream/samplestream.h"
#include "ombrix4/streaming/samplestream/tests/streamingtesthelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::String;
using Korvane::TestSupport::TemporaryFolder;

// A zone document: its sample oscillator's parameters (unit 10) and file name.
class FakeZone : public ObjectDoc, public IZoneDoc {
public:
    FakeZone(const std::string& file, bool oscillator = true) : path(file), hasOscillator(oscillator) {
        values[kSampleOscUnit * 65536] = 1.0;                             // the oscillator is on
        values[kSampleOscUnit * 65536 + SampleOsc::kPreloadFactor] = 1.0; // preload PreloadTime seconds
    }
    IZoneDoc* getZoneDoc() override { return this; }
    double getParamValue(uint32 id) override {
        auto found = values.find(id);
        return found == values.end() ? 0.0 : found->second;
    }
    int32 getParamData(uint32 id, DataContainer& data) override {
        if (id != kSampleOscUnit * 65536 + SampleOsc::kFilename) return 1;
        String name = StreamingTest::text(path);
        name.toWideString(0);
        std::vector<uint8> bytes((name.length() + 1) * 2, 0);
        std::memcpy(bytes.data(), name.text16(), name.length() * 2);
        return data.setData(bytes.data(), static_cast<int32>(bytes.size())) ? 0 : 1;
    }
    bool hasSampleOscillator() override { return hasOscillator; }

    std::string path;
    bool hasOscillator;
    std::map<uint32, double> values;
};

// A layer (or program) document holding zones and layers.
class FakeLayer : public ObjectDoc, public ILayerDoc {
public:
    ~FakeLayer() override {
        for (ObjectDoc* doc : zones)
            doc->release();
        for (ObjectDoc* doc : layers)
            doc->release();
    }
    ILayerDoc* getLayerDoc() override { return this; }
    int32 getZoneCount() override { return static_cast<int32>(zones.size()); }
    ObjectDoc* getZone(int32 index) override { return zones[static_cast<size_t>(index)]; }
    int32 getLayerCount() override { return static_cast<int32>(layers.size()); }
    ObjectDoc* getLayer(int32 index) override { return layers[static_cast<size_t>(index)]; }

    std::vector<ObjectDoc*> zones;
    std::vector<ObjectDoc*> layers;
};

class SamplePreloading : public ::testing::Test {
protected:
    void SetUp() override {
        Korvane::WaveFileHandler::registerWaveType();
        Korvane::AudioAccessor::createConversionPool();
        using namespace Korvane::WaveTests;
        for (int i = 0; i < 4; ++i)
            writeFile(folder / ("z" + std::to_string(i) + ".wav"),
                      riff(chunk("fmt ", fmtPayload(1, 1, 44100, 16)) + chunk("data", std::string(200000, '\x02'))));
    }
    // A layer of three zones on the files.
    FakeLayer* layerOfThree(int32 firstFile) {
        auto* layer = new FakeLayer;
        for (int32 i = 0; i < 3; ++i)
            layer->zones.push_back(new FakeZone(folder.file("z" + std::to_string((firstFile + i) % 4) + ".wav")));
        return layer;
    }
    TemporaryFolder folder;
    SamplePreloadManager manager;
};

TEST_F(SamplePreloading, EveryZoneOfAProgramGetsAnActiveOscillatorHoldingItsStart) {
    StreamingTest::StreamingServices services(64);
    auto* program = new FakeLayer;
    program->layers.push_back(layerOfThree(0));
    program->layers.push_back(layerOfThree(2));
    manager.addProgram(program);
    EXPECT_EQ(manager.programCount(), 1);
    EXPECT_EQ(manager.zoneCount(), 6);
    EXPECT_EQ(manager.pendingCount(), 6);
    EXPECT_EQ(program->observerCount(), 1);
    manager.updatePendingZones();
    EXPECT_EQ(manager.pendingCount(), 0);
    for (FakeLayer* layer : {static_cast<FakeLayer*>(program->layers[0]), static_cast<FakeLayer*>(program->layers[1])})
        for (ObjectDoc* zone : layer->zones) {
            SamplePreloadManager::ZoneData* data = manager.zoneDataOf(zone);
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->isActive());
            EXPECT_EQ(data->getState(), SamplePreloadManager::ZoneData::kUpToDate);
            EXPECT_GT(data->getMainHold().pageCount, 0);
        }
    // Four files among six zones: the streams are shared.
    EXPECT_EQ(SharedStreamRegistry::instance().streamCount(), 4);
    manager.removeProgram(program);
    EXPECT_EQ(manager.zoneCount(), 0);
    EXPECT_EQ(manager.pendingCount(), 0);
    EXPECT_EQ(manager.programCount(), 0);
    EXPECT_EQ(program->observerCount(), 0);
    EXPECT_EQ(SharedStreamRegistry::instance().streamCount(), 0);
    manager.removeProgram(program); // not preloading: nothing happens
    program->release();
}

TEST_F(SamplePreloading, OnlyChangesThatMatterForPreloadingRequeueAZone) {
    StreamingTest::StreamingServices services(64);
    auto* program = layerOfThree(0);
    manager.addProgram(program);
    manager.updatePendingZones();
    ObjectDoc* zone = program->zones[0];
    auto changed = [&](uint16 id, uint16 unit) {
        ObjectDoc::ParamChangedEvent change(id, unit);
        program->notify(ChildChangedEvent(change, zone));
    };
    changed(20, kSampleOscUnit); // a level
    changed(10, 5);              // "SampleStart" of another unit
    EXPECT_EQ(manager.pendingCount(), 0);
    changed(10, kSampleOscUnit); // "SampleStart"
    EXPECT_EQ(manager.pendingCount(), 1);
    EXPECT_EQ(manager.zoneDataOf(zone)->getState(), SamplePreloadManager::ZoneData::kQueued);
    manager.updatePendingZones();
    // A zone whose oscillator goes off is re-queued on any change, and its oscillator lets go.
    static_cast<FakeZone*>(zone)->values[kSampleOscUnit * 65536] = 0.0;
    changed(77, 3);
    EXPECT_EQ(manager.pendingCount(), 1);
    manager.updatePendingZones();
    EXPECT_FALSE(manager.zoneDataOf(zone)->isActive());
    static_cast<FakeZone*>(zone)->values[kSampleOscUnit * 65536] = 1.0;
    changed(77, 3);
    manager.updatePendingZones();
    EXPECT_TRUE(manager.zoneDataOf(zone)->isActive());
    manager.removeProgram(program);
    program->release();
}

TEST_F(SamplePreloading, AddedAndRemovedLayersAndZonesAreFollowed) {
    StreamingTest::StreamingServices services(64);
    auto* program = new FakeLayer;
    manager.addProgram(program);
    EXPECT_EQ(manager.zoneCount(), 0);
    FakeLayer* layer = layerOfThree(1);
    program->layers.push_back(layer);
    program->notify(ObjectDoc::ChildAddedEvent(layer));
    EXPECT_EQ(manager.zoneCount(), 3);
    auto* lone = new FakeZone(folder.file("z0.wav"), false);
    program->zones.push_back(lone);
    program->notify(ObjectDoc::ChildAddedEvent(lone));
    EXPECT_EQ(manager.zoneCount(), 4);
    manager.updatePendingZones();
    // A zone kind without a sample oscillator keeps its oscillator inactive.
    EXPECT_FALSE(manager.zoneDataOf(lone)->isActive());
    EXPECT_TRUE(manager.zoneDataOf(layer->zones[0])->isActive());
    program->notify(ObjectDoc::ChildRemovedEvent(layer));
    EXPECT_EQ(manager.zoneCount(), 1);
    EXPECT_EQ(manager.zoneDataOf(layer->zones[0]), nullptr);
    manager.removeProgram(program);
    EXPECT_EQ(manager.zoneCount(), 0);
    program->release();
}

TEST_F(SamplePreloading, ThePreloadThreadBringsPendingZonesUpToDate) {
    StreamingTest::StreamingServices services(64);
    SamplePreloadManager* shared = SamplePreloadManager::instance();
    ASSERT_NE(shared, nullptr);
    auto* program = layerOfThree(0);
    shared->addProgram(program);
    EXPECT_TRUE(StreamingTest::waitUntil([&] { return shared->pendingCount() == 0; }));
    SamplePreloadManager::ZoneData* data = shared->zoneDataOf(program->zones[0]);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isActive());
    EXPECT_GT(data->getMainHold().pageCount, 0);
    // The preload thread also reads the held start in.
    EXPECT_TRUE(
        StreamingTest::waitUntil([&] { return StreamingTest::pagesReady(data->stream(), data->getMainHold()); }));
    shared->removeProgram(program);
    program->release();
}

} // namespace
} // namespace Ombrix
