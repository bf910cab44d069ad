#include "ombrix4/documents/tests/testdocs.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/ibstream.h"

#include "ombrix4/documents/documentexecutors.h"
#include "ombrix4/documents/documentsearch.h"

#include <algorithm>
#include <cctype>

namespace Ombrix::DocTest {

using namespace Korvane;

int32 TestParams::setNormalized(uint32 id, double value) {
    if (std::find(refused.begin(), refused.end(), id) != refused.end()) return -1;
    values[id] = value;
    setOrder.push_back(id);
    return 0;
}

bool TestParams::getParameterDefinition(int32 index, ParameterDefinition& definition) {
    if (index < 0 || index >= getParameterCount()) return false;
    definition = definitions[static_cast<size_t>(index)];
    return true;
}

int32 TestParams::writeDataParameter(uint32 id, IBStream* stream) {
    auto found = data.find(id);
    if (found == data.end() || !stream) return -1;
    int32 written = 0;
    const int32 size = static_cast<int32>(found->second.size());
    if (stream->write(found->second.data(), size, &written) != kResultOk || written != size) return -1;
    return 0;
}

#define DOC_QUERY(Interface)                                                                                           \
    if (obj && iidEqual(queryIid, Interface::iid.toTUID())) {                                                          \
        addRef();                                                                                                      \
        *obj = static_cast<Interface*>(this);                                                                          \
        return kResultOk;                                                                                              \
    }

int32 EventLog::count(int32 type) const {
    int32 n = 0;
    for (const auto& entry : events)
        if (entry.second == type) ++n;
    return n;
}

ObjectDoc* ChildList::at(int32 index) const {
    return index >= 0 && index < count() ? items[static_cast<size_t>(index)] : nullptr;
}

int32 ChildList::insert(IObjectDoc* owner, int32 index, ObjectDoc* child) {
    if (!child) return -1;
    if (index < 0 || index > count()) index = count();
    child->addRef();
    items.insert(items.begin() + index, child);
    child->setParent(owner);
    return index;
}

bool ChildList::remove(int32 index) {
    ObjectDoc* child = at(index);
    if (!child) return false;
    items.erase(items.begin() + index);
    child->setParent(nullptr);
    child->release();
    return true;
}

bool ChildList::move(int32 from, int32 to) {
    ObjectDoc* child = at(from);
    if (!child || to < 0 || to > count()) return false;
    items.erase(items.begin() + from);
    if (to > from) --to;
    items.insert(items.begin() + to, child);
    return true;
}

void ChildList::clear(IObjectDoc*) {
    while (!items.empty())
        remove(count() - 1);
}

int32 ChildList::indexOf(IObjectDoc* child) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (static_cast<IObjectDoc*>(items[i]) == child) return static_cast<int32>(i);
    return -1;
}

int32 TestModuleContainer::insertMidiModule(int32 index, IObjectDoc* module) {
    ObjectDoc* doc = queryObjectDocInterface(module);
    if (index < 0 || index > midiModules.count()) return -1;
    return midiModules.insert(containerDoc(), index, doc);
}

int32 TestModuleContainer::insertBus(int32 index, IObjectDoc* bus) {
    ObjectDoc* doc = queryObjectDocInterface(bus);
    if (index < 0 || index > buses.count()) return -1;
    return buses.insert(containerDoc(), index, doc);
}

int32 TestBus::insertInsert(int32 index, IObjectDoc* effect) {
    ObjectDoc* doc = queryObjectDocInterface(effect);
    if (index < 0 || index > inserts.count()) return -1;
    return inserts.insert(this, index, doc);
}

// --- TestMatrix ---

tresult TestMatrix::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IModulationMatrixDoc)
    return ObjectDoc::queryInterface(queryIid, obj);
}

bool TestMatrix::isRowEmpty(int32 index) {
    return index < 0 || index >= getRowCount() || rows[static_cast<size_t>(index)] == nullptr;
}

IObjectDoc* TestMatrix::getOrCreateRow(int32 index) {
    if (index < 0 || index >= getRowCount()) return nullptr;
    ObjectDoc*& row = rows[static_cast<size_t>(index)];
    if (!row) {
        row = new ObjectDoc;
        row->setParent(this);
        ++created;
    }
    return row;
}

void TestMatrix::removeAllChildren() {
    for (ObjectDoc*& row : rows)
        if (row) {
            row->setParent(nullptr);
            row->release();
            row = nullptr;
        }
}

tresult TestZone::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, kZoneDocClassID.toTUID())) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    DOC_QUERY(IParameterProxy)
    return ObjectDoc::queryInterface(queryIid, obj);
}

IObjectDoc* TestZone::clone(IObjectDoc* into) {
    auto* copy = into ? dynamic_cast<TestZone*>(queryObjectDocInterface(into)) : new TestZone;
    if (!copy) return into;
    ObjectDoc::clone(copy);
    copy->param = param;
    if (IObjectContext* context = getContext(true)) context->registerUID(this, copy);
    return copy;
}

void TestZone::removeAllChildren() {
    if (matrix) {
        matrix->setParent(nullptr);
        matrix->release();
        matrix = nullptr;
    }
}

bool TestZone::storeAttributes(FAttributes& attributes) {
    if (!ObjectDoc::storeAttributes(attributes)) return false;
    return attributes.setFloat("param", param);
}

bool TestZone::restoreAttributes(FAttributes& attributes) {
    if (!ObjectDoc::restoreAttributes(attributes)) return false;
    param = 0;
    attributes.getDouble("param", param);
    return true;
}

// --- TestLayer ---

bool TestLayer::storeAttributes(FAttributes& attributes) {
    if (!ObjectDoc::storeAttributes(attributes)) return false;
    for (int32 i = 0; i < layers.count(); ++i) {
        auto* child = new FAttributes;
        if (!layers.at(i)->storeAttributes(*child)) {
            child->release();
            return false;
        }
        attributes.queueAttributes("sublayers", child);
    }
    for (int32 i = 0; i < zones.count(); ++i) {
        auto* child = new FAttributes;
        if (!zones.at(i)->storeAttributes(*child)) {
            child->release();
            return false;
        }
        attributes.queueAttributes("zones", child);
    }
    return true;
}

bool TestLayer::restoreAttributes(FAttributes& attributes) {
    if (!ObjectDoc::restoreAttributes(attributes)) return false;
    zones.clear(this);
    layers.clear(this);
    attributes.resetQueue("sublayers");
    while (FAttributes* child = attributes.unqueueAttributes("sublayers")) {
        IPtr<FAttributes> held(child, false);
        auto* layer = new TestLayer;
        const bool ok = layer->restoreAttributes(*child);
        if (ok) _insertSubLayer(-1, layer);
        layer->release();
        if (!ok) return false;
    }
    attributes.resetQueue("zones");
    while (FAttributes* child = attributes.unqueueAttributes("zones")) {
        IPtr<FAttributes> held(child, false);
        auto* zone = new TestZone;
        const bool ok = zone->restoreAttributes(*child);
        if (ok) _insertZone(-1, zone);
        zone->release();
        if (!ok) return false;
    }
    return true;
}

tresult TestLayer::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IModuleContainerDoc)
    DOC_QUERY(IParameterProxy)
    if (obj && iidEqual(queryIid, kLayerDocClassID.toTUID())) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    return ObjectDoc::queryInterface(queryIid, obj);
}

IObjectDoc* TestLayer::clone(IObjectDoc* into) {
    auto* copy = into ? dynamic_cast<TestLayer*>(queryObjectDocInterface(into)) : new TestLayer;
    if (!copy) return into;
    ObjectDoc::clone(copy);
    for (int32 i = 0; i < layers.count(); ++i) {
        IObjectDoc* child = layers.at(i)->clone(nullptr);
        copy->_insertSubLayer(-1, queryObjectDocInterface(child));
        child->release();
    }
    for (int32 i = 0; i < zones.count(); ++i) {
        IObjectDoc* child = zones.at(i)->clone(nullptr);
        copy->_insertZone(-1, queryObjectDocInterface(child));
        child->release();
    }
    return copy;
}

int32 TestLayer::getChildCount() {
    return layers.count() + zones.count();
}

IObjectDoc* TestLayer::getChild(int32 index) {
    if (index < layers.count()) return layers.at(index);
    return zones.at(index - layers.count());
}

void TestLayer::onSubjectEvent(ObservedSubject*, const SubjectEvent&) {
    ++childEvents;
}

void TestLayer::removeAllChildren() {
    zones.clear(this);
    layers.clear(this);
    midiModules.clear(this);
    buses.clear(this);
}

bool TestLayer::contextChanged() {
    ++contextChanges;
    return !refuseContext;
}

using InsertZone = insertExecuter<TestLayer, ObjectDoc, &TestLayer::_insertZone, &TestLayer::_removeZone>;
using RemoveZone =
    removeExecuter<TestLayer, ObjectDoc, &TestLayer::getZone, &TestLayer::_insertZone, &TestLayer::_removeZone>;
using InsertLayer = insertExecuter<TestLayer, ObjectDoc, &TestLayer::_insertSubLayer, &TestLayer::_removeSubLayer>;
using RemoveLayer = removeExecuter<TestLayer, ObjectDoc, &TestLayer::getLayer, &TestLayer::_insertSubLayer,
                                   &TestLayer::_removeSubLayer>;

int32 TestLayer::insertZone(int32 index, ObjectDoc* zone) {
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _insertZone(index, zone);
    if (index < 0 || index > zones.count()) index = zones.count();
    return processor->perform(new InsertZone(this, index, zone, u"Insert Zone")) ? index : -1;
}

bool TestLayer::removeZone(int32 index) {
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _removeZone(index);
    return processor->perform(new RemoveZone(this, index, u"Remove Zone"));
}

int32 TestLayer::insertSubLayer(int32 index, ObjectDoc* layer) {
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _insertSubLayer(index, layer);
    if (index < 0 || index > layers.count()) index = layers.count();
    return processor->perform(new InsertLayer(this, index, layer, u"Insert Layer")) ? index : -1;
}

bool TestLayer::removeSubLayer(int32 index) {
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _removeSubLayer(index);
    return processor->perform(new RemoveLayer(this, index, u"Remove Layer"));
}

tresult TestProgram::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IProgramDoc)
    if (obj && iidEqual(queryIid, kProgramDocClassID.toTUID())) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    return TestLayer::queryInterface(queryIid, obj);
}

tresult TestBus::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IBusDoc)
    DOC_QUERY(IParameterProxy)
    return ObjectDoc::queryInterface(queryIid, obj);
}

tresult TestEffect::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IEffectModuleDoc)
    return ObjectDoc::queryInterface(queryIid, obj);
}

tresult TestMidiModule::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IMidiModuleDoc)
    DOC_QUERY(IQevModuleDoc)
    DOC_QUERY(IParameterProxy)
    return ObjectDoc::queryInterface(queryIid, obj);
}

tresult TestSlot::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(ISlotDoc)
    DOC_QUERY(IModuleContainerDoc)
    DOC_QUERY(IParameterProxy)
    return ObjectDoc::queryInterface(queryIid, obj);
}

namespace {
class SetProgramExecutor : public DocExecutor<TestSlot, SetProgramExecutor> {
public:
    KR_DECLARE_CLASS(SetProgramExecutor, Executor)
    SetProgramExecutor(TestSlot* slot, IObjectDoc* newProgram) : DocExecutor(slot), value(newProgram) {
        setContext(kUndoDocument);
        if (value) value->addRef();
    }
    ~SetProgramExecutor() override {
        if (value) value->release();
        if (saved) saved->release();
    }
    bool doIt() override {
        IObjectDoc* current = doc->getProgram();
        if (current) current->addRef();
        if (saved) saved->release();
        saved = current;
        return doc->_setProgram(value);
    }
    void takeSaved() {
        if (saved) saved->addRef();
        if (value) value->release();
        value = saved;
    }
    bool mergeWith(SetProgramExecutor*) { return false; }
    IObjectDoc* value;
    IObjectDoc* saved = nullptr;
};
} // namespace

bool TestSlot::setProgram(IObjectDoc* newProgram) {
    if (newProgram == program) return true;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _setProgram(newProgram);
    return processor->perform(new SetProgramExecutor(this, newProgram));
}

bool TestSlot::_setProgram(IObjectDoc* newProgram) {
    if (newProgram == program) return true;
    // The program no longer counts this slot among the slots that play it.
    if (auto* played = dynamic_cast<TestProgram*>(queryObjectDocInterface(program))) {
        auto& slots = played->playingSlots;
        slots.erase(std::remove(slots.begin(), slots.end(), static_cast<IObjectDoc*>(this)), slots.end());
    }
    if (newProgram) newProgram->addRef();
    if (program) program->release();
    program = newProgram;
    return true;
}

bool TestSlot::storeAttributes(FAttributes& attributes) {
    return ObjectDoc::storeAttributes(attributes) && attributes.setInt("slotValue", slotValue);
}

bool TestSlot::restoreAttributes(FAttributes& attributes) {
    if (!ObjectDoc::restoreAttributes(attributes)) return false;
    slotValue = 0;
    attributes.getInt64("slotValue", slotValue);
    return true;
}

void TestSlot::removeAllChildren() {
    _setProgram(nullptr);
    midiModules.clear(this);
    buses.clear(this);
}

using InsertProgram = insertExecuter<TestBank, ObjectDoc, &TestBank::_insertProgram, &TestBank::_removeProgram>;
using RemoveProgram =
    removeExecuter<TestBank, ObjectDoc, &TestBank::_programAt, &TestBank::_insertProgram, &TestBank::_removeProgram>;

int32 TestBank::insertProgram(int32 index, IObjectDoc* program) {
    ObjectDoc* doc = queryObjectDocInterface(program);
    if (!doc || index < 0 || index > programs.count()) return -1;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _insertProgram(index, doc);
    return processor->perform(new InsertProgram(this, index, doc, u"Insert Program")) ? index : -1;
}

bool TestBank::removeProgram(int32 index) {
    if (refuseRemove) return false;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _removeProgram(index);
    return processor->perform(new RemoveProgram(this, index, u"Remove Program"));
}

tresult TestBank::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IBankDoc)
    return ObjectDoc::queryInterface(queryIid, obj);
}

TestInstance::TestInstance() : bank(new TestBank) {
    bank->_setName(u"K");
    bank->setParent(this);
}

tresult TestInstance::queryInterface(const TUID queryIid, void** obj) {
    DOC_QUERY(IInstanceDoc)
    DOC_QUERY(IModuleContainerDoc)
    return ObjectDoc::queryInterface(queryIid, obj);
}

void TestInstance::removeAllChildren() {
    slots.clear(this);
    midiModules.clear(this);
    buses.clear(this);
    if (bank) {
        bank->setParent(nullptr);
        bank->release();
        bank = nullptr;
    }
}

// --- Contexts ---

TestDocumentContext::TestDocumentContext() : processor(new ActionProcessor) {}

TestDocumentContext::~TestDocumentContext() {
    processor->release();
}

tresult TestDocumentContext::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IDocumentContext)
    return FObject::queryInterface(queryIid, obj);
}

UndoSetup::UndoSetup(IObjectDoc* rootDoc)
    : context(new ObjectContext), documentContext(new TestDocumentContext), root(rootDoc) {
    context->setDocumentContext(documentContext);
    root->setContext(context);
}

UndoSetup::~UndoSetup() {
    root->setContext(nullptr);
    context->release();
    documentContext->release();
}

// --- Tree descriptions ---

namespace {

struct Parser {
    const std::string& text;
    size_t at = 0;
    int counter = 0;

    void skip() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    ObjectDoc* node() {
        skip();
        if (at >= text.size()) return nullptr;
        const char letter = text[at++];
        ObjectDoc* doc = nullptr;
        switch (letter) {
        case 'L':
            doc = new TestLayer;
            break;
        case 'P':
            doc = new TestProgram;
            break;
        case 'Z':
            doc = new TestZone;
            break;
        case 'M': {
            auto* zone = new TestZone;
            zone->matrix = new TestMatrix;
            zone->matrix->rows = {nullptr, nullptr, nullptr};
            zone->matrix->_setName(u"X" + std::u16string(1, static_cast<char16>('0' + counter % 10)));
            zone->matrix->setParent(zone);
            doc = zone;
            break;
        }
        case 'B':
            doc = new TestBus;
            break;
        case 'E':
            doc = new TestEffect;
            break;
        case 'D':
            doc = new TestMidiModule;
            break;
        default:
            return nullptr;
        }
        std::u16string name(1, static_cast<char16>(letter));
        for (char c : std::to_string(counter++))
            name += static_cast<char16>(c);
        doc->_setName(name);
        skip();
        if (at < text.size() && text[at] == '(') {
            ++at;
            for (;;) {
                skip();
                if (at >= text.size()) break;
                if (text[at] == ')') {
                    ++at;
                    break;
                }
                ObjectDoc* child = node();
                if (!child) break;
                attach(doc, child);
                child->release();
            }
        }
        return doc;
    }
    static void attach(ObjectDoc* parent, ObjectDoc* child) {
        if (auto* layer = dynamic_cast<TestLayer*>(parent)) {
            if (dynamic_cast<TestZone*>(child))
                layer->_insertZone(-1, child);
            else if (dynamic_cast<TestLayer*>(child))
                layer->_insertSubLayer(-1, child);
            else if (dynamic_cast<TestBus*>(child))
                layer->buses.insert(layer, -1, child);
            else
                layer->midiModules.insert(layer, -1, child);
        } else if (auto* bus = dynamic_cast<TestBus*>(parent)) {
            bus->inserts.insert(bus, -1, child);
        }
    }
};

} // namespace

ObjectDoc* buildTree(const std::string& description) {
    Parser parser{description};
    return parser.node();
}

std::string describe(IObjectDoc* doc) {
    std::string out;
    findObjectDoc(
        [&out](IObjectDoc* reached) {
            if (!out.empty()) out += ' ';
            out += reached->getName8();
            return false;
        },
        doc, kFindEverything);
    return out;
}

} // namespace Ombrix::DocTest
