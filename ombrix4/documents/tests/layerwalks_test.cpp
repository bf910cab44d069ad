#include "ombrix4/documents/docnaming.h"
#include "ombrix4/documents/layerwalks.h"
#include "ombrix4/documents/sharedops.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
std::string names(LayerSelectionIterator iterator) {
    std::string out;
    while (IObjectDoc* layer = iterator.next())
        out += (out.empty() ? "" : " ") + layer->getName8();
    return out;
}
} // namespace

TEST(LayerWalks, SelectionIteratorYieldsLayersThenTheFocus) {
    auto* a = new TestLayer;
    auto* b = new TestLayer;
    auto* c = new TestLayer;
    auto* zone = new TestZone;
    // Address order decides the set order: name the two selected layers by it.
    IObjectDoc* first = std::min<IObjectDoc*>(a, b);
    IObjectDoc* second = std::max<IObjectDoc*>(a, b);
    queryObjectDocInterface(first)->_setName(u"A");
    queryObjectDocInterface(second)->_setName(u"B");
    c->_setName(u"C");
    DocumentSelection selection{a, b, zone};
    struct Case {
        DocumentSelection* selection;
        IObjectDoc* focus;
        bool exclude;
        const char* expected;
    } cases[] = {
        {&selection, second, false, "A B"}, {&selection, c, false, "A B C"}, {&selection, second, true, "A"},
        {nullptr, c, false, "C"},           {nullptr, c, true, ""},          {&selection, nullptr, false, "A B"}};
    for (const Case& caseData : cases)
        EXPECT_EQ(names(LayerSelectionIterator(caseData.selection, caseData.focus, caseData.exclude)),
                  caseData.expected);
    for (ObjectDoc* doc : std::initializer_list<ObjectDoc*>{a, b, c, zone})
        doc->release();
}

TEST(LayerWalks, ZonesBelowLayersAndCounts) {
    ObjectDoc* root = buildTree("L(Z L(Z Z Z) L(Z Z Z))");
    DocumentSelection selection{root};
    addZonesOfLayers(selection, root);
    EXPECT_EQ(selection.size(), 8u);
    addZonesOfLayers(selection, root);
    EXPECT_EQ(selection.size(), 8u); // no zone twice
    struct Case {
        const char* tree;
        int32 below;
    } cases[] = {{"L(Z Z)", 0}, {"L(L(Z Z) L(Z Z Z L(Z Z Z Z)))", 9}};
    for (const Case& c : cases) {
        ObjectDoc* layer = buildTree(c.tree);
        int32 total = 0;
        countZonesBelow(total, layer);
        EXPECT_EQ(total, c.below) << c.tree;
        layer->release();
    }
    root->release();
}

TEST(LayerWalks, RenumberingRunsBottomUpAndStopsWhenAllAreNumbered) {
    ObjectDoc* root = buildTree("L(L(L L) L)");
    auto* layer = static_cast<TestLayer*>(root);
    ObjectDoc* l1 = layer->getLayer(0);
    ObjectDoc* l2 = static_cast<TestLayer*>(l1)->getLayer(0);
    ObjectDoc* l3 = static_cast<TestLayer*>(l1)->getLayer(1);
    ObjectDoc* l4 = layer->getLayer(1);
    LayerNumbering state;
    state.insertMode = true;
    EXPECT_EQ(renumberDocs(state, root), nullptr);
    EXPECT_EQ(state.numbers[l2], 1);
    EXPECT_EQ(state.numbers[l3], 2);
    EXPECT_EQ(state.numbers[l1], 3);
    EXPECT_EQ(state.numbers[l4], 4);
    LayerNumbering partial;
    partial.numbers = {{l3, 0}};
    EXPECT_EQ(renumberDocs(partial, root), static_cast<IObjectDoc*>(l3));
    EXPECT_EQ(partial.numbers[l3], 2);
    root->release();
}

TEST(DocNaming, UniqueZoneNames) {
    ObjectDoc* root = buildTree("L(Z Z)");
    auto* layer = static_cast<TestLayer*>(root);
    layer->getZone(0)->_setName(u"Piano");
    layer->getZone(1)->_setName(u"Piano 1");
    struct Case {
        const char16_t* base;
        bool always;
        const char16_t* expected;
    } cases[] = {{u"Pad", false, u"Pad"},      {u"Pad", true, u"Pad 1"},     {u"Piano 3", false, u"Piano 2"},
                 {u"Piano", true, u"Piano 2"}, {u"Take2", true, u"Take2 1"}, {u"Kick ", false, u"Kick"},
                 {u"Organ 7", false, u"Organ"}};
    for (const Case& c : cases)
        EXPECT_EQ(makeUniqueZoneName(layer, c.base, c.always), c.expected);
    root->release();
}

TEST(DocNaming, NewSubLayerNames) {
    auto* program = static_cast<TestLayer*>(buildTree("P(L L)"));
    program->getLayer(0)->_setName(u"Layer  1");
    program->getLayer(1)->_setName(u"Layer  2");
    EXPECT_EQ(makeNewSubLayerName(program), u"Layer  3");
    auto* strings = static_cast<TestLayer*>(buildTree("L(L L)"));
    strings->_setName(u"Strings");
    EXPECT_EQ(makeNewSubLayerName(strings), u"Strings  3");
    auto* violins = static_cast<TestLayer*>(buildTree("L"));
    violins->_setName(u"Violins 2");
    EXPECT_EQ(makeNewSubLayerName(violins), u"Violins 2. 1");
    auto* brass = static_cast<TestLayer*>(buildTree("L(L)"));
    brass->_setName(u"Br%ss");
    brass->getLayer(0)->_setName(u"Br%ss  2");
    EXPECT_EQ(makeNewSubLayerName(brass), u"Br%ss  4");
    for (TestLayer* doc : {program, strings, violins, brass})
        doc->release();
}

TEST(DocNaming, LookupsAndDelete) {
    ObjectDoc* root = buildTree("L(Z L(L) L D)");
    auto* layer = static_cast<TestLayer*>(root);
    EXPECT_EQ(indexOfZoneByName(layer, u"Z1"), 0);
    EXPECT_EQ(indexOfSubLayerByName(layer, u"L4"), 1);
    EXPECT_EQ(indexOfMidiModuleByName(root, u"D5"), 0);
    EXPECT_EQ(indexOfMidiModuleByName(root, u"d5"), -1);
    EXPECT_EQ(findSubLayerByName(layer, u"L3", false), nullptr);
    EXPECT_EQ(findSubLayerByName(layer, u"L3", true)->getName(), u"L3");
    EXPECT_EQ(formatTitle(CommandTitles::kDelete, u"Pad"), u"Delete 'Pad'");
    {
        UndoSetup setup(root);
        EXPECT_EQ(deleteDocument(layer->getLayer(0)), 0);
        EXPECT_EQ(describe(root), "L0 D5 L4 Z1");
        ASSERT_EQ(setup.processor()->getUndoCount(), 1);
        EXPECT_EQ(std::u16string(setup.processor()->getUndoList()[0]->getTitle().text16()), u"Delete 'L2'");
        EXPECT_TRUE(setup.processor()->undo(kUndoAll));
        EXPECT_EQ(describe(root), "L0 D5 L2 L3 L4 Z1");
        auto* slot = new TestSlot;
        EXPECT_EQ(deleteDocument(slot), -1);
        EXPECT_EQ(setup.processor()->getUndoCount(), 0);
        slot->release();
    }
    root->release();
}

namespace {
IObjectDoc* makeNamedProgram(const std::u16string& name) {
    auto* program = new TestProgram;
    program->_setName(name);
    return program;
}

std::string programNames(TestBank* bank) {
    std::string names;
    for (int32 i = 0; i < bank->getProgramCount(); ++i)
        names += (names.empty() ? "" : ",") + bank->getProgram(i)->getName8();
    return names;
}

// An instance whose bank holds programs A to E, with two slots that play E and one that plays A.
struct BankSetup {
    BankSetup() {
        for (const char16* name : {u"A", u"B", u"C", u"D", u"E"}) {
            IObjectDoc* program = makeNamedProgram(name);
            instance->bank->programs.insert(instance->bank, -1, queryObjectDocInterface(program));
            program->release();
        }
        for (int32 i = 0; i < 3; ++i) {
            auto* slot = new TestSlot;
            slot->definitions = {{27, 0.0, 0}};
            instance->slots.insert(instance, -1, slot);
            IObjectDoc* program = instance->bank->getProgram(i == 2 ? 0 : 4);
            slot->setProgram(program);
            static_cast<TestProgram*>(queryObjectDocInterface(program))->playingSlots.push_back(slot);
            slot->release();
        }
    }
    ~BankSetup() { instance->release(); }
    TestSlot* slot(int32 index) { return static_cast<TestSlot*>(instance->slots.at(index)); }
    TestInstance* instance = new TestInstance;
};
} // namespace

TEST(DocNaming, DeletingABankProgramLeavesAnEmptyOne) {
    setProgramDocFactory(makeNamedProgram);
    BankSetup bank;
    IObjectDoc* deleted = bank.instance->bank->getProgram(4);
    {
        UndoSetup setup(bank.instance);
        EXPECT_EQ(deleteBankProgram(bank.instance, 4), 1);
        EXPECT_EQ(programNames(bank.instance->bank), "A,B,C,D,Program 5");
        EXPECT_EQ(bank.slot(0)->getProgram(), nullptr);
        EXPECT_EQ(bank.slot(1)->getProgram(), nullptr);
        EXPECT_EQ(bank.slot(1)->values[27], 1.0);
        EXPECT_EQ(bank.slot(2)->getProgram(), bank.instance->bank->getProgram(0));
        ASSERT_EQ(setup.processor()->getUndoCount(), 1);
        EXPECT_EQ(std::u16string(setup.processor()->getUndoList()[0]->getTitle().text16()), u"Delete 'E'");
        EXPECT_TRUE(setup.processor()->undo(kUndoAll));
        EXPECT_EQ(programNames(bank.instance->bank), "A,B,C,D,E");
        EXPECT_EQ(bank.instance->bank->getProgram(4), deleted);
        EXPECT_EQ(bank.slot(0)->getProgram(), deleted);
        EXPECT_EQ(bank.slot(1)->getProgram(), deleted);
        EXPECT_EQ(deleteBankProgram(bank.instance, 0), 1);
        EXPECT_EQ(programNames(bank.instance->bank), "Program 1,B,C,D,E");
        EXPECT_EQ(bank.slot(2)->getProgram(), nullptr);
        EXPECT_EQ(bank.slot(2)->values[27], 2.0);
    }
    setProgramDocFactory(nullptr);
}

TEST(DocNaming, AFailedBankProgramDeleteChangesNothing) {
    struct Case {
        const char* what;
        bool factory;
        bool refuseRemove;
        int32 index;
    } cases[] = {
        {"no program can be made", false, false, 4},
        {"the bank refuses", true, true, 4},
        {"no program at the index", true, false, 5},
        {"negative index", true, false, -1},
    };
    for (const Case& c : cases) {
        setProgramDocFactory(c.factory ? makeNamedProgram : nullptr);
        BankSetup bank;
        bank.instance->bank->refuseRemove = c.refuseRemove;
        IObjectDoc* program = bank.instance->bank->getProgram(4);
        UndoSetup setup(bank.instance);
        EXPECT_EQ(deleteBankProgram(bank.instance, c.index), 0) << c.what;
        EXPECT_EQ(programNames(bank.instance->bank), "A,B,C,D,E") << c.what;
        EXPECT_EQ(bank.instance->bank->getProgram(4), program) << c.what;
        EXPECT_EQ(bank.slot(0)->getProgram(), program) << c.what;
        EXPECT_EQ(bank.slot(1)->getProgram(), program) << c.what;
        EXPECT_EQ(setup.processor()->getUndoCount(), 0) << c.what;
    }
    setProgramDocFactory(nullptr);
    EXPECT_EQ(deleteBankProgram(nullptr, 0), 0);
}
