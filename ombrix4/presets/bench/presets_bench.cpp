// Preset save and load of a 1,000-zone tree in both forms, beside plain zlib deflate and inflate of the
// same list bytes, and the undo of 10,000 executors.
#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/documentstreams.h"
#include "ombrix4/documents/objectcontext.h"
#include "ombrix4/presets/presetfiles.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace Ombrix;
using Korvane::FAttributes;
using Korvane::FMemoryStream;
using Korvane::IPtr;

namespace {

const Korvane::FUID kClass(0x0BE0C4A1, 0x11112222, 0x33334444, 0x55556666);

class BenchZone : public ObjectDoc, public IZoneDoc {
public:
    IZoneDoc* getZoneDoc() override { return this; }
    double getParamValue(uint32) override { return value; }
    int32 getParamData(uint32, DataContainer&) override { return -1; }
    bool hasSampleOscillator() override { return false; }
    bool storeAttributes(FAttributes& a) override { return ObjectDoc::storeAttributes(a) && a.setFloat("v", value); }
    bool restoreAttributes(FAttributes& a) override {
        ObjectDoc::restoreAttributes(a);
        a.getDouble("v", value);
        return true;
    }
    double value = 0;
};

class BenchLayer : public ObjectDoc, public ILayerDoc {
public:
    ~BenchLayer() override { removeAllChildren(); }
    ILayerDoc* getLayerDoc() override { return this; }
    int32 getZoneCount() override { return static_cast<int32>(zones.size()); }
    ObjectDoc* getZone(int32 i) override { return zones[static_cast<size_t>(i)]; }
    int32 getLayerCount() override { return 0; }
    ObjectDoc* getLayer(int32) override { return nullptr; }
    void removeAllChildren() override {
        for (ObjectDoc* zone : zones)
            zone->release();
        zones.clear();
    }
    bool storeAttributes(FAttributes& a) override {
        if (!ObjectDoc::storeAttributes(a)) return false;
        for (ObjectDoc* zone : zones) {
            auto* child = new FAttributes;
            zone->storeAttributes(*child);
            a.queueAttributes("zones", child);
        }
        return true;
    }
    bool restoreAttributes(FAttributes& a) override {
        ObjectDoc::restoreAttributes(a);
        removeAllChildren();
        a.resetQueue("zones");
        while (FAttributes* child = a.unqueueAttributes("zones")) {
            auto* zone = new BenchZone;
            zone->restoreAttributes(*child);
            child->release();
            zones.push_back(zone);
        }
        return true;
    }
    bool setValue(int32 v) {
        if (v == number) return true;
        ActionProcessor* processor = actionProcessorOf(this);
        if (!processor) return _setValue(v);
        return processor->perform(new SetNumber(this, v));
    }
    bool _setValue(int32 v) {
        number = v;
        return true;
    }
    std::vector<ObjectDoc*> zones;
    int32 number = 0;

    class SetNumber : public DocExecutor<BenchLayer, SetNumber> {
    public:
        KR_DECLARE_CLASS(SetNumber, Executor)
        SetNumber(BenchLayer* layer, int32 v) : DocExecutor(layer), value(v) { setContext(kUndoParameter); }
        bool doIt() override {
            saved = doc->number;
            return doc->_setValue(value);
        }
        void takeSaved() { value = saved; }
        bool mergeWith(SetNumber*) { return false; }
        int32 value;
        int32 saved = 0;
    };
};

BenchLayer* makeTree() {
    static const bool registered = (registerPresetClassId(kClass), true);
    (void)registered;
    auto* layer = new BenchLayer;
    layer->_setName(u"Bench");
    for (int32 i = 0; i < 1000; ++i) {
        auto* zone = new BenchZone;
        zone->_setName(u"Zone " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
        zone->value = i * 0.125;
        zone->_setAttribute("path", u"/samples/instrument/zone.wav");
        layer->zones.push_back(zone);
    }
    return layer;
}

void SavePreset(benchmark::State& state) {
    const bool xml = state.range(0) != 0;
    BenchLayer* tree = makeTree();
    int64_t bytes = 0;
    for (auto _ : state) {
        IPtr<FMemoryStream> out(new FMemoryStream, false);
        writePreset(out, tree, kClass, xml);
        bytes = out->getSize();
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
    tree->release();
}

void LoadPreset(benchmark::State& state) {
    const bool xml = state.range(0) != 0;
    BenchLayer* tree = makeTree();
    IPtr<FMemoryStream> file(new FMemoryStream, false);
    writePreset(file, tree, kClass, xml);
    for (auto _ : state) {
        auto* loaded = new BenchLayer;
        file->seek(0, 0);
        if (loadPresetFromStream(file, loaded, xml) != 0) state.SkipWithError("load failed");
        loaded->release();
    }
    tree->release();
}

std::vector<uint8_t> listBytes() {
    BenchLayer* tree = makeTree();
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    writeDocumentBinary(memory, tree);
    tree->release();
    return std::vector<uint8_t>(memory->getData(), memory->getData() + memory->getSize());
}

// The peer: zlib on the same list bytes, at the level our 0.5 maps to and at the default.
void ZlibDeflate(benchmark::State& state) {
    const std::vector<uint8_t> plain = listBytes();
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(plain.size())));
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(size);
    }
    state.counters["plainBytes"] = static_cast<double>(plain.size());
}

void ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t> plain = listBytes();
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plain.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(plain.size());
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(size);
    }
}

class BenchDocumentContext : public Korvane::FObject, public IDocumentContext {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override {
        return Korvane::FObject::queryInterface(queryIid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)
    ActionProcessor* getActionProcessor() override { return processor; }
    ActionProcessor* processor = new ActionProcessor;
    ~BenchDocumentContext() override { processor->release(); }
};

void UndoTenThousandExecutors(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* layer = new BenchLayer;
        auto* context = new ObjectContext;
        auto* documentContext = new BenchDocumentContext;
        context->setDocumentContext(documentContext);
        layer->setContext(context);
        {
            ExecuterGroup group(documentContext->processor, kUndoParameter, u"Many");
            for (int32 i = 1; i <= 10000; ++i)
                layer->setValue(i);
            group.close();
        }
        state.ResumeTiming();
        if (!documentContext->processor->undo(kUndoAll) || layer->number != 0) state.SkipWithError("undo failed");
        state.PauseTiming();
        layer->setContext(nullptr);
        context->release();
        documentContext->release();
        layer->release();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(SavePreset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPreset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibDeflate)->Arg(5)->Arg(Z_DEFAULT_COMPRESSION)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoTenThousandExecutors)->Unit(benchmark::kMillisecond);
