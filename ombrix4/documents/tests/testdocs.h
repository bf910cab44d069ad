// Small documents of each kind for the document tests: layers with sub-layers and zones, zones with a
// modulation matrix, slots, a bank, an instance, buses with inserts and MIDI modules.
#pragma once

#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/docinterfaces.h"
#include "ombrix4/documents/objectcontext.h"

#include <map>
#include <string>
#include <vector>

namespace Ombrix::DocTest {

// Records the events it receives.
class EventLog : public Observer {
public:
    void onSubjectEvent(ObservedSubject* subject, const SubjectEvent& event) override {
        events.emplace_back(subject, event.getType());
    }
    int32 count(int32 type) const;
    std::vector<std::pair<ObservedSubject*, int32>> events;
};

// An ordered list of child documents, each held with one reference and parented to the owner.
class ChildList {
public:
    ~ChildList() { clear(nullptr); }
    int32 count() const { return static_cast<int32>(items.size()); }
    ObjectDoc* at(int32 index) const;
    // The index used, or -1.
    int32 insert(IObjectDoc* owner, int32 index, ObjectDoc* child);
    bool remove(int32 index);
    bool move(int32 from, int32 to);
    void clear(IObjectDoc* owner);
    int32 indexOf(IObjectDoc* child) const;

private:
    std::vector<ObjectDoc*> items;
};

// Plain parameter values by id (normalized and plain alike).
class TestParams : public IParameterProxy {
public:
    double getNormalized(uint32 id) override { return values.count(id) ? values[id] : 0.0; }
    double normalizedToPlain(uint32, double value) override { return value; }
    int32 setNormalized(uint32 id, double value) override;
    int32 setPlain(uint32 id, double value) override { return setNormalized(id, value); }
    double getPlain(uint32 id) override { return getNormalized(id); }
    int32 getParameterCount() override { return static_cast<int32>(definitions.size()); }
    bool getParameterDefinition(int32 index, ParameterDefinition& definition) override;
    int32 writeDataParameter(uint32 id, Korvane::IBStream* stream) override;
    std::map<uint32, double> values;
    std::vector<ParameterDefinition> definitions;
    // Data-valued parameters by id.
    std::map<uint32, std::string> data;
    // Sets of these ids are refused (-1).
    std::vector<uint32> refused;
    // The ids set, in order.
    std::vector<uint32> setOrder;
};

class TestModuleContainer : public IModuleContainerDoc {
public:
    int32 getMidiModuleCount() override { return midiModules.count(); }
    IObjectDoc* getMidiModule(int32 index) override { return midiModules.at(index); }
    int32 getBusCount() override { return buses.count(); }
    IObjectDoc* getBus(int32 index) override { return buses.at(index); }
    int32 insertMidiModule(int32 index, IObjectDoc* module) override;
    bool removeMidiModule(int32 index) override { return midiModules.remove(index); }
    int32 insertBus(int32 index, IObjectDoc* bus) override;
    bool removeBus(int32 index) override { return buses.remove(index); }
    // The document the lists parent their children to.
    virtual IObjectDoc* containerDoc() = 0;
    ChildList midiModules;
    ChildList buses;
};

class TestMatrix : public ObjectDoc, public IModulationMatrixDoc {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    int32 getRowCount() override { return static_cast<int32>(rows.size()); }
    bool isRowEmpty(int32 index) override;
    IObjectDoc* getOrCreateRow(int32 index) override;
    void removeAllChildren() override;
    std::vector<ObjectDoc*> rows; // null: empty place
    int32 created = 0;
};

class TestZone : public ObjectDoc, public IZoneDoc, public TestParams {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    IObjectDoc* clone(IObjectDoc* into) override;
    IZoneDoc* getZoneDoc() override { return this; }
    double getParamValue(uint32) override { return 0; }
    int32 getParamData(uint32, DataContainer&) override { return -1; }
    bool hasSampleOscillator() override { return false; }
    IObjectDoc* getModulationMatrix() override { return matrix; }
    void removeAllChildren() override;
    bool storeAttributes(Korvane::FAttributes& attributes) override;
    bool restoreAttributes(Korvane::FAttributes& attributes) override;
    TestMatrix* matrix = nullptr;
    double param = 0;
};

class TestLayer : public ObjectDoc, public ILayerDoc, public TestModuleContainer, public Observer, public TestParams {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    ILayerDoc* getLayerDoc() override { return this; }
    int32 getZoneCount() override { return zones.count(); }
    ObjectDoc* getZone(int32 index) override { return zones.at(index); }
    int32 getLayerCount() override { return layers.count(); }
    ObjectDoc* getLayer(int32 index) override { return layers.at(index); }
    int32 getChildCount() override;
    IObjectDoc* getChild(int32 index) override;
    Observer* getObserver() override { return this; }
    void onSubjectEvent(ObservedSubject* subject, const SubjectEvent& event) override;
    void removeAllChildren() override;
    bool contextChanged() override;
    // Sub-layers under "sublayers" and zones under "zones", each a list of stored documents.
    bool storeAttributes(Korvane::FAttributes& attributes) override;
    bool restoreAttributes(Korvane::FAttributes& attributes) override;

    // Undoable through the tree's action processor, direct without one.
    int32 insertZone(int32 index, ObjectDoc* zone) override;
    bool removeZone(int32 index) override;
    int32 insertSubLayer(int32 index, ObjectDoc* layer) override;
    bool removeSubLayer(int32 index) override;
    IObjectDoc* containerDoc() override { return this; }
    // A copy with copies of the sub-layers and zones.
    IObjectDoc* clone(IObjectDoc* into) override;
    // Direct operations.
    int32 _insertZone(int32 index, ObjectDoc* zone) { return zones.insert(this, index, zone); }
    bool _removeZone(int32 index) { return zones.remove(index); }
    int32 _insertSubLayer(int32 index, ObjectDoc* layer) { return layers.insert(this, index, layer); }
    bool _removeSubLayer(int32 index) { return layers.remove(index); }
    bool _moveZone(int32 from, int32 to) { return zones.move(from, to); }

    ChildList zones;
    ChildList layers;
    int32 childEvents = 0;
    int32 contextChanges = 0;
    bool refuseContext = false;
};

class TestProgram : public TestLayer, public IProgramDoc {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    int32 getPlayingSlotCount() override { return static_cast<int32>(playingSlots.size()); }
    IObjectDoc* getPlayingSlot(int32 index) override { return playingSlots[static_cast<size_t>(index)]; }
    std::vector<IObjectDoc*> playingSlots; // not held
};

class TestBus : public ObjectDoc, public IBusDoc, public TestParams {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    int32 getInsertCount() override { return inserts.count(); }
    IObjectDoc* getInsert(int32 index) override { return inserts.at(index); }
    int32 insertInsert(int32 index, IObjectDoc* effect) override;
    bool removeInsert(int32 index) override { return !refuseRemove && inserts.remove(index); }
    void removeAllChildren() override { inserts.clear(this); }
    ChildList inserts;
    bool refuseRemove = false;
};

class TestEffect : public ObjectDoc, public IEffectModuleDoc {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
};

class TestMidiModule : public ObjectDoc, public IMidiModuleDoc, public IQevModuleDoc, public TestParams {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    FUID getModuleClassID() override { return moduleClass; }
    FUID moduleClass;
};

class TestSlot : public ObjectDoc, public ISlotDoc, public TestModuleContainer, public TestParams {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    IObjectDoc* getProgram() override { return program; }
    // Undoable through the tree's action processor.
    bool setProgram(IObjectDoc* newProgram) override;
    bool _setProgram(IObjectDoc* newProgram);
    void removeAllChildren() override;
    IObjectDoc* containerDoc() override { return this; }
    bool storeAttributes(Korvane::FAttributes& attributes) override;
    bool restoreAttributes(Korvane::FAttributes& attributes) override;
    IObjectDoc* program = nullptr; // held with a reference, not parented
    Korvane::int64 slotValue = 0;
};

class TestBank : public ObjectDoc, public IBankDoc {
public:
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    int32 getProgramCount() override { return programs.count(); }
    IObjectDoc* getProgram(int32 index) override { return programs.at(index); }
    // Undoable through the tree's action processor, direct without one.
    int32 insertProgram(int32 index, IObjectDoc* program) override;
    bool removeProgram(int32 index) override;
    int32 _insertProgram(int32 index, ObjectDoc* program) { return programs.insert(this, index, program); }
    bool _removeProgram(int32 index) { return programs.remove(index); }
    ObjectDoc* _programAt(int32 index) { return programs.at(index); }
    void removeAllChildren() override { programs.clear(this); }
    ChildList programs;
    bool refuseRemove = false;
};

class TestInstance : public ObjectDoc, public IInstanceDoc, public TestModuleContainer {
public:
    TestInstance();
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    int32 getSlotCount() override { return slots.count(); }
    IObjectDoc* getSlot(int32 index) override { return slots.at(index); }
    IObjectDoc* getBank() override { return bank; }
    void removeAllChildren() override;
    IObjectDoc* containerDoc() override { return this; }
    ChildList slots;
    TestBank* bank;
};

// A document context holding an action processor.
class TestDocumentContext : public Korvane::FObject, public IDocumentContext {
public:
    TestDocumentContext();
    ~TestDocumentContext() override;
    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)
    ActionProcessor* getActionProcessor() override { return processor; }
    ActionProcessor* processor;
};

// A context with an action processor, set on the root.
struct UndoSetup {
    explicit UndoSetup(IObjectDoc* root);
    ~UndoSetup();
    ObjectContext* context;
    TestDocumentContext* documentContext;
    ActionProcessor* processor() const { return documentContext->processor; }
    IObjectDoc* root;
};

// Parses a tree description: "L(Z Z L(Z))" gives a layer with two zones and a sub-layer with one zone.
// Letters: L layer, P program, Z zone, M zone with a matrix of three places (the middle one empty),
// B bus (its children are inserts E), E effect, D MIDI module. The caller owns the result.
ObjectDoc* buildTree(const std::string& description);
// The walk order as letters and names (name of each document is its letter and a running number).
std::string describe(IObjectDoc* doc);

} // namespace Ombrix::DocTest
