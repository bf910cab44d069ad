#include "ombrix4/engine/moduleparams/moduleparameterlayout.h"

#include "ombrix4/engine/components/componentbase.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Ombrix {
namespace {

std::vector<ModuleParameterDefinition> definitions(int32 count, uint32 firstId = 0, uint32 idStep = 1) {
    std::vector<ModuleParameterDefinition> out(static_cast<size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        out[static_cast<size_t>(i)].id = firstId + static_cast<uint32>(i) * idStep;
        out[static_cast<size_t>(i)].defaultValue = 0.01 * i;
        out[static_cast<size_t>(i)].unitId = 0;
    }
    return out;
}

std::u16string unitText(const Korvane::Qev::String128 text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// Records what the layout applies to it.
class RecordingComponent : public ComponentBase {
public:
    explicit RecordingComponent(int* deletions = nullptr) : deletions(deletions) {}
    ~RecordingComponent() override {
        if (deletions) ++*deletions;
    }
    void setParameter(Korvane::int32 id, double value) override { applied.emplace_back(id, value); }
    void complete(Korvane::int32 code) override { completed.push_back(code); }
    ComponentBase* clone() const override { return nullptr; }

    int* deletions;
    std::vector<std::pair<int32, double>> applied;
    std::vector<int32> completed;
};

// Checks that every id of the layout finds its own definition through the hash and that no two
// definitions share a slot.
void expectEveryIdFindsItsDefinition(const ModuleParameterLayout& layout) {
    std::set<int32> slots;
    for (int32 i = 0; i < layout.moduleParameterCount(); ++i) {
        const uint32 id = layout.moduleParameterTable()[i].id;
        EXPECT_EQ(layout.parameterIndex(id), i) << std::hex << id;
        EXPECT_EQ(layout.findParameter(id), &layout.moduleParameterTable()[i]);
        slots.insert(static_cast<int32>(
            ModuleParameterLayout::hashSlot(id, layout.hashMultiplier, static_cast<uint32>(layout.hashTable.size()))));
    }
    EXPECT_EQ(static_cast<int32>(slots.size()), layout.moduleParameterCount());
    size_t size = layout.hashTable.size();
    EXPECT_TRUE(size != 0 && (size & (size - 1)) == 0) << size;
}

struct KindShape {
    const char* what;
    int32 ownParameters;
    std::vector<std::pair<int32, int32>> components; // component id, parameter count
};

// Layouts shaped like the module kinds: many components with dozens of parameters each, sparse
// component ids, a large set of own parameters, a single component, nothing at all.
const KindShape kShapes[] = {
    {"synthesis zone",
     64,
     {{1, 40},
      {2, 40},
      {3, 40},
      {4, 40},
      {5, 25},
      {6, 25},
      {7, 60},
      {8, 60},
      {9, 60},
      {10, 30},
      {11, 12},
      {12, 12},
      {13, 20},
      {14, 8},
      {15, 20},
      {16, 33},
      {17, 16},
      {18, 4},
      {19, 48}}},
    {"sample zone", 50, {{1, 40}, {2, 40}, {3, 40}, {4, 40}, {20, 30}, {30, 90}, {52, 10}}},
    {"slot", 300, {}},
    {"player", 20, {{1, 128}, {2, 128}}},
    {"sparse ids", 0, {{0, 3}, {255, 3}, {256, 3}, {4095, 3}, {65535, 3}}},
    {"one component", 0, {{7, 1}}},
    {"empty", 0, {}},
};

TEST(ModuleParameterLayout, EveryIdOfEveryKindMapsToItsDefinition) {
    for (const KindShape& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        ModuleParameterLayout layout;
        auto own = definitions(shape.ownParameters, 0);
        layout.addParameters(own.data(), static_cast<int32>(own.size()));
        int32 expected = shape.ownParameters;
        for (const auto& [componentId, count] : shape.components) {
            auto local = definitions(count);
            layout.addComponent("Part", componentId, local.data(), count, "Kind");
            expected += count;
        }
        layout.buildComponentIndex();
        layout.buildParameterHash();
        ASSERT_EQ(layout.moduleParameterCount(), expected);
        expectEveryIdFindsItsDefinition(layout);
    }
}

TEST(ModuleParameterLayout, ComponentParametersTakeTheComponentIdAndUnit) {
    ModuleParameterLayout layout;
    auto own = definitions(2, 100);
    own[1].unitId = 3;
    layout.addParameters(own.data(), 2);
    auto local = definitions(5);
    layout.addComponent("Filter", 52, local.data(), 5, nullptr);
    ASSERT_EQ(layout.moduleParameterCount(), 7);
    // The module's own parameters stay as given.
    EXPECT_EQ(layout.moduleParameterTable()[0].id, 100u);
    EXPECT_EQ(layout.moduleParameterTable()[1].unitId, 3);
    const ModuleParameterDefinition& fifth = layout.moduleParameterTable()[6];
    EXPECT_EQ(fifth.id, 0x340004u);
    EXPECT_EQ(fifth.unitId, 52);
    EXPECT_EQ(fifth.defaultValue, 0.04);
}

TEST(ModuleParameterLayout, HashSizesAndMultiplier) {
    {
        ModuleParameterLayout layout;
        auto local = definitions(5);
        layout.addComponent("A", 1, local.data(), 5, nullptr);
        layout.buildParameterHash();
        EXPECT_EQ(layout.hashTable.size(), 8u);
        expectEveryIdFindsItsDefinition(layout);
    }
    {
        // Ids 0x10001 and 0x20001: 38 and 75 under 37, slots 0 and 1 of a table of 2.
        ModuleParameterLayout layout;
        auto one = definitions(1, 1);
        layout.addComponent("A", 1, one.data(), 1, nullptr);
        layout.addComponent("B", 2, one.data(), 1, nullptr);
        layout.buildParameterHash();
        EXPECT_EQ(layout.hashMultiplier, 37);
        EXPECT_EQ(layout.hashTable, (std::vector<int32>{0, 1}));
    }
    {
        ModuleParameterLayout layout;
        layout.buildParameterHash();
        EXPECT_EQ(layout.hashMultiplier, 37);
        EXPECT_EQ(layout.hashTable, (std::vector<int32>{-1}));
        EXPECT_EQ(layout.parameterIndex(5), -1);
    }
}

TEST(ModuleParameterLayout, TwoDefinitionsWithOneIdEndTheHashBuildAtTheFirst) {
    ModuleParameterLayout layout;
    auto own = definitions(3, 7, 0); // three definitions with id 7
    layout.addParameters(own.data(), 3);
    auto more = definitions(4, 20);
    layout.addParameters(more.data(), 4);
    layout.buildParameterHash();
    EXPECT_EQ(layout.parameterIndex(7), 0);
    for (int32 i = 0; i < 4; ++i)
        EXPECT_EQ(layout.parameterIndex(20 + static_cast<uint32>(i)), 3 + i);
    EXPECT_LE(layout.hashTable.size(), 64u); // the search ends (it doubled for ever before)
}

TEST(ModuleParameterLayout, UnitsAndUnitKinds) {
    ModuleParameterLayout layout;
    auto local = definitions(2);
    layout.addComponent("LFO 1", 5, local.data(), 2, "LFO");
    layout.addComponent("LFO 2", 6, local.data(), 2, "LFO");
    layout.addComponent("Amp", 9, local.data(), 2, nullptr);
    layout.addComponent("Env 1", 10, local.data(), 2, "Envelope");
    layout.addComponent("Pitch", 11, local.data(), 2, "");
    const std::string longName(200, 'x');
    layout.addComponent(longName.c_str(), 12, local.data(), 2, nullptr);

    ASSERT_EQ(layout.unitKindCount(), 2);
    EXPECT_EQ(unitText(layout.unitKind(0)->name), u"LFO");
    EXPECT_EQ(layout.unitKind(0)->id, 0);
    EXPECT_EQ(layout.unitKind(0)->programCount, 0);
    EXPECT_EQ(unitText(layout.unitKind(1)->name), u"Envelope");
    EXPECT_EQ(layout.unitKind(1)->id, 1);
    EXPECT_EQ(layout.unitKind(2), nullptr);

    ASSERT_EQ(layout.moduleUnitCount(), 6);
    const Korvane::Qev::UnitInfo* units = layout.moduleUnitTable();
    const int32 expectedKinds[] = {0, 0, -1, 1, -1, -1};
    const int32 expectedIds[] = {5, 6, 9, 10, 11, 12};
    for (int32 j = 0; j < 6; ++j) {
        EXPECT_EQ(units[j].id, expectedIds[j]);
        EXPECT_EQ(units[j].parentUnitId, -1);
        EXPECT_EQ(units[j].programListId, expectedKinds[j]) << j;
    }
    EXPECT_EQ(unitText(units[0].name), u"LFO 1");
    EXPECT_EQ(unitText(units[5].name).size(), 127u);
    EXPECT_EQ(units[5].name[127], 0);
}

TEST(ModuleParameterLayout, ComponentIndexAndLookups) {
    ModuleParameterLayout layout;
    EXPECT_EQ(layout.componentSlot(3), 0); // no index yet
    auto local = definitions(1);
    layout.addComponent("A", 4, local.data(), 1, nullptr);
    layout.addComponent("B", 2, local.data(), 1, nullptr);
    layout.buildComponentIndex();
    ASSERT_NE(layout.componentIndex, nullptr);
    EXPECT_EQ(*layout.componentIndex, (std::vector<int32>{-1, -1, 1, -1, 0}));
    EXPECT_EQ(layout.componentSlot(4), 0);
    EXPECT_EQ(layout.componentSlot(2), 1);
    EXPECT_EQ(layout.componentSlot(3), -1);
    EXPECT_EQ(layout.componentSlot(5), 0);
    EXPECT_EQ(layout.componentSlot(-5), 0);
    int32 localId = -1;
    EXPECT_EQ(layout.componentSlotOf(0x20007, localId), 1);
    EXPECT_EQ(localId, 7);
    EXPECT_EQ(layout.componentSlotOf(0x90003, localId), 0);
    EXPECT_EQ(localId, 3);

    auto* a = new RecordingComponent;
    auto* b = new RecordingComponent;
    layout.setComponent(4, a);
    layout.setComponent(2, b);
    EXPECT_EQ(layout.componentFor(4), a);
    EXPECT_EQ(layout.componentFor(2), b);
    EXPECT_EQ(layout.componentFor(-5), a); // outside the index: the first unit's
    EXPECT_EQ(layout.componentFor(3), nullptr);

    ModuleParameterLayout empty;
    empty.buildComponentIndex();
    EXPECT_TRUE(empty.componentIndex->empty());
    EXPECT_EQ(empty.componentFor(0), nullptr);
}

TEST(ModuleParameterLayout, SetComponentAppliesTheUnitsDefaultsAndReplaces) {
    ModuleParameterLayout layout;
    auto local = definitions(4);
    local[2].flags = ModuleParameterDefinition::kDataValued;
    layout.addComponent("A", 3, local.data(), 4, nullptr);
    auto other = definitions(2);
    layout.addComponent("B", 1, other.data(), 2, nullptr);
    layout.buildComponentIndex();
    layout.buildParameterHash();

    int deletions = 0;
    auto* first = new RecordingComponent(&deletions);
    layout.setComponent(3, first);
    // Every default of unit 3 in order, except the data-valued parameter.
    EXPECT_EQ(first->applied, (std::vector<std::pair<int32, double>>{{0, 0.0}, {1, 0.01}, {3, 0.03}}));
    EXPECT_EQ(layout.components.size(), 2u);
    EXPECT_EQ(layout.components[1], nullptr);

    auto* second = new RecordingComponent(&deletions);
    layout.setComponent(3, second);
    EXPECT_EQ(deletions, 1); // the first was deleted
    EXPECT_EQ(layout.componentFor(3), second);

    // An id whose index entry is -1 does not take the component over.
    RecordingComponent stray;
    layout.setComponent(2, &stray);
    EXPECT_TRUE(stray.applied.empty());
    EXPECT_EQ(layout.componentFor(1), nullptr);

    layout.notifyComponents();
    EXPECT_EQ(second->completed, (std::vector<int32>{0}));
}

TEST(ModuleParameterLayout, DeletingTheLayoutDeletesItsComponents) {
    int deletions = 0;
    {
        ModuleParameterLayout layout;
        auto local = definitions(1);
        layout.addComponent("A", 0, local.data(), 1, nullptr);
        layout.addComponent("B", 1, local.data(), 1, nullptr);
        layout.buildComponentIndex();
        layout.setComponent(0, new RecordingComponent(&deletions));
        layout.setComponent(1, new RecordingComponent(&deletions));
    }
    EXPECT_EQ(deletions, 2);
}

} // namespace
} // namespace Ombrix
