#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"

#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/uintdefvalue.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace Ombrix {
namespace {

using Korvane::Qev::ParameterInfo;

std::u16string str(const char16* text) {
    return text ? std::u16string(text) : std::u16string();
}
std::u16string str(const Korvane::String& s) {
    return str(s.text16());
}

InternalParameterDescription describe(uint32 id, uint32 kind, double minimum, double maximum, double defaultValue,
                                      int32 precision = 1, uint32 flags = 1) {
    InternalParameterDescription d{};
    d.id = id;
    std::strcpy(d.name, "Rate");
    std::strcpy(d.title, "Modulation Rate");
    std::strcpy(d.unit, "Hz");
    std::strcpy(d.displayFormat, "%.2f");
    d.minimum = minimum;
    d.maximum = maximum;
    d.defaultValue = defaultValue;
    d.step = 0.5;
    d.kind = kind;
    d.flags = flags;
    d.precision = precision;
    d.extra = 77;
    return d;
}

TEST(ModuleParam, DescriptionFillsTitlesDefaultResolutionAndExtraWord) {
    static const InternalParameterDescription d = describe(12, 1, -24, 24, 0, 2);
    ModuleParameterDefinition def;
    fillFromDescription(def, d);
    EXPECT_EQ(def.id, 12u);
    EXPECT_EQ(str(def.title), u"Modulation Rate");
    EXPECT_EQ(str(def.shortTitle), u"Rate");
    EXPECT_EQ(def.name, d.name);
    EXPECT_EQ(def.defaultValue, 0.5);
    EXPECT_EQ(def.step, static_cast<double>(0.01f)); // computed in 32-bit float
    EXPECT_EQ(def.unitId, 77);
    EXPECT_EQ(def.flags, 1u);
    auto* type = dynamic_cast<const ParameterTypeFloat*>(def.type);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getMin(), -24);
    EXPECT_EQ(type->getMax(), 24);
    EXPECT_EQ(str(type->getUnit()), u"Hz");
    EXPECT_EQ(str(type->getFormat()), u"%.2f");
    EXPECT_EQ(type->getPrecision(), 2);
    EXPECT_EQ(type->getStep(), 0.5f);
    delete def.type;
}

TEST(ModuleParam, DescriptionKindChoosesTheType) {
    static InternalParameterDescription descriptions[] = {
        describe(1, 0, 0.9, 7.6, 0.9), describe(2, 6, 0, 10, 5, 0), describe(3, 2, 0, 1, 1),
        describe(4, 4, 0, 3, 0),       describe(5, 5, 0, 1, 0.5),   describe(6, 9, 0, 1, 0.5),
    };
    ModuleParameterDefinitionTable table(6);
    for (int32 i = 0; i < 6; ++i)
        fillFromDescription(table[i], descriptions[i]);

    auto* integer = dynamic_cast<const ParameterTypeInt*>(table[0].type);
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(integer->getTypeCode(), ParameterType::kTypeInt);
    EXPECT_EQ(integer->getMin(), 0); // truncated
    EXPECT_EQ(integer->getMax(), 7);
    EXPECT_EQ(integer->getIncrement(), 1);
    EXPECT_EQ(str(integer->getUnit()), u"Hz");

    auto* kind6 = dynamic_cast<const ParameterTypeFloat*>(table[1].type);
    ASSERT_NE(kind6, nullptr);
    EXPECT_EQ(kind6->getMax(), 10);
    EXPECT_EQ(table[1].step, 1.0); // precision 0

    EXPECT_NE(dynamic_cast<const ParameterTypeOffOn*>(table[2].type), nullptr);

    auto* list = dynamic_cast<const ParameterTypeStringList*>(table[3].type);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getEntryCount(), 0);
    EXPECT_LE(list->getStepCount(), 0);

    for (int32 i : {4, 5}) {
        auto* unit = dynamic_cast<const ParameterTypeFloat*>(table[i].type);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getMin(), 0);
        EXPECT_EQ(unit->getMax(), 1);
        EXPECT_EQ(str(unit->getUnit()), u"");
        EXPECT_EQ(str(unit->getFormat()), u"%4.2f");
        EXPECT_EQ(unit->getPrecision(), 2);
        EXPECT_EQ(unit->getStep(), 0.f);
    }
}

TEST(ModuleParam, BypassDescriptionIsTitledBypass) {
    static InternalParameterDescription d = describe(9, 2, 0, 1, 0, 0, 0x10001);
    std::strcpy(d.title, "Active");
    ModuleParameterDefinition def;
    fillFromDescription(def, d);
    EXPECT_EQ(str(def.title), u"Bypass");
    EXPECT_EQ(str(def.shortTitle), u"Bypass");
    EXPECT_EQ(def.flags, 0x10001u);
    delete def.type;
}

TEST(ModuleParam, ParameterInfoFillsIdentifierTitlesDefaultAndFlagsOnly) {
    ParameterInfo info{};
    info.id = 31;
    std::u16string title = u"Feedback", shortTitle = u"Fb", units = u"%";
    std::copy(title.begin(), title.end(), info.title);
    std::copy(shortTitle.begin(), shortTitle.end(), info.shortTitle);
    std::copy(units.begin(), units.end(), info.units);
    info.stepCount = 4;
    info.defaultNormalizedValue = 0.3;
    info.unitID = 5;
    info.flags = 0x10001;
    ModuleParameterDefinition def;
    def.unitId = 9;
    fillFromParameterInfo(def, info);
    EXPECT_EQ(def.id, 31u);
    EXPECT_EQ(str(def.title), u"Feedback");
    EXPECT_EQ(str(def.shortTitle), u"Fb");
    EXPECT_EQ(def.defaultValue, 0.3);
    EXPECT_EQ(def.flags, 0x10001u);
    EXPECT_EQ(def.type, nullptr);
    EXPECT_EQ(def.name, nullptr);
    EXPECT_EQ(def.unitId, 0);
    EXPECT_EQ(def.step, 0.);
}

TEST(ModuleParam, FullTextFieldsAreReadWithinTheirBounds) {
    ParameterInfo info{};
    std::fill(std::begin(info.title), std::end(info.title), u'T'); // no terminating zero
    static InternalParameterDescription d = describe(2, 5, 0, 1, 0);
    std::memset(d.name, 'N', sizeof d.name);
    ModuleParameterDefinition def;
    fillFromParameterInfo(def, info);
    EXPECT_EQ(str(def.title), std::u16string(128, u'T'));
    fillFromDescription(def, d);
    EXPECT_EQ(str(def.shortTitle), std::u16string(128, u'N'));
    delete def.type;
}

TEST(ModuleParam, ReplaceTypeKeepsThePlainDefault) {
    ModuleParameterDefinitionTable table(1);
    table[0].id = 4;
    table[0].type = new ParameterTypeFloat(-24, 24, u"dB", u"%.1f", 1);
    table[0].defaultValue = 0.5;
    replaceType(table, 4, new ParameterTypeFloat(-12, 36, u"dB", u"%.1f", 1));
    EXPECT_DOUBLE_EQ(table[0].defaultValue, 0.25);
    EXPECT_EQ(dynamic_cast<const ParameterTypeFloat*>(table[0].type)->getMin(), -12);
    // No new type: the old one is deleted and the entry holds none; the default stays.
    replaceType(table, 4, nullptr);
    EXPECT_EQ(table[0].type, nullptr);
    EXPECT_DOUBLE_EQ(table[0].defaultValue, 0.25);
    // An entry without a type simply takes the new one.
    replaceType(table, 4, new ParameterTypeOffOn());
    EXPECT_NE(dynamic_cast<const ParameterTypeOffOn*>(table[0].type), nullptr);
    // An identifier no entry has changes nothing (and the unused type is not leaked).
    replaceType(table, 99, new ParameterTypeOffOn());
    EXPECT_EQ(table.count(), 1);
}

TEST(ModuleParam, ReplaceTypeGivesEachEntryItsOwnType) {
    ModuleParameterDefinitionTable table(2);
    table[0].id = table[1].id = 8;
    replaceType(table, 8, new ParameterTypeOffOn());
    ASSERT_NE(table[0].type, nullptr);
    ASSERT_NE(table[1].type, nullptr);
    EXPECT_NE(table[0].type, table[1].type); // deleted once each by the table
}

TEST(ModuleParam, RemoveDefinitionMovesTheFollowingEntriesDown) {
    ModuleParameterDefinitionTable table(3);
    const ParameterType* types[3];
    for (int32 i = 0; i < 3; ++i) {
        table[i].id = static_cast<uint32>(10 + i);
        table[i].type = types[i] = new ParameterTypeInt(0, i + 1, u"", u"%.0f");
    }
    EXPECT_EQ(removeDefinition(table, 11), 1);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table[0].id, 10u);
    EXPECT_EQ(table[0].type, types[0]);
    EXPECT_EQ(table[1].id, 12u);
    EXPECT_EQ(table[1].type, types[2]);
    EXPECT_EQ(removeDefinition(table, 11), 0);
    EXPECT_EQ(table.count(), 2);
}

TEST(ModuleParam, DisplayFormatPrecisionAndStepAdjustMatchingTypes) {
    ModuleParameterDefinitionTable table(3);
    table[0].id = 1;
    table[0].type = new ParameterTypeFloat(0, 10, u"", u"%.1f", 1, 0.f);
    table[1].id = 2;
    table[1].type = new ParameterTypeInt(0, 10, u"", u"%.0f");
    table[2].id = 1;
    table[2].type = new ParameterTypedBLevelFloat(-96, 12, u"dB", u"%.1f", 1);
    static const char16 format[] = u"%.3f";
    setDisplayFormat(table, 1, format);
    setDisplayFormat(table, 2, format);
    setFloatPrecision(table, 1, 3);
    setFloatStep(table, 1, 0.25f);
    setFloatPrecision(table, 2, 5); // not a float type: skipped
    for (int32 i : {0, 2}) {
        auto* f = dynamic_cast<const ParameterTypeFloat*>(table[i].type);
        EXPECT_EQ(f->getFormat(), format);
        EXPECT_EQ(f->getPrecision(), 3);
        EXPECT_EQ(f->getStep(), 0.25f);
    }
    EXPECT_EQ(table[1].type->getFormat(), format);
    char16 text[32];
    ASSERT_TRUE(table[0].type->toString(0.5, text, 32));
    EXPECT_EQ(str(text), u"5.000");
    // Identifiers no entry has change nothing.
    setFloatStep(table, 77, 9.f);
    EXPECT_EQ(dynamic_cast<const ParameterTypeFloat*>(table[0].type)->getStep(), 0.25f);
}

class FakeController : public IModuleParameterStringSource {
public:
    std::map<uint32, std::vector<std::u16string>> lists;
    int asked = 0;
    int32 getStringCount(uint32 id) override {
        ++asked;
        auto it = lists.find(id);
        return it == lists.end() ? -1 : static_cast<int32>(it->second.size());
    }
    bool getString(uint32 id, int32 index, Korvane::String& text) override {
        text.assignWide(lists[id][static_cast<size_t>(index)].c_str());
        return true;
    }
};

TEST(ModuleParam, StringListsAreFilledOnceFromTheController) {
    static InternalParameterDescription descriptions[] = {describe(3, 4, 0, 2, 0), describe(4, 4, 0, 2, 0),
                                                          describe(5, 1, 0, 2, 0)};
    ModuleParameterDefinitionTable table(3);
    for (int32 i = 0; i < 3; ++i)
        fillFromDescription(table[i], descriptions[i]);
    FakeController controller;
    controller.lists[3] = {u"Off", u"Slow", u"Fast"};

    fillStringLists(nullptr, table, 3, {3, 4, 5}); // without a controller nothing happens
    EXPECT_LE(table[0].type->getStepCount(), 0);

    fillStringLists(&controller, table, 3, {3, 4, 5});
    auto* list = dynamic_cast<const ParameterTypeStringList*>(table[0].type);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getEntryCount(), 3);
    EXPECT_EQ(list->getStepCount(), 2);
    EXPECT_TRUE(list->ownsEntryTexts());
    char16 text[16];
    ASSERT_TRUE(list->toString(0.5, text, 16));
    EXPECT_EQ(str(text), u"Slow");
    // No value object for 4: it keeps its empty list; nor for 5, which keeps its float type.
    EXPECT_EQ(dynamic_cast<const ParameterTypeStringList*>(table[1].type)->getEntryCount(), 0);
    EXPECT_NE(dynamic_cast<const ParameterTypeFloat*>(table[2].type), nullptr);

    // A second run leaves the filled list alone.
    fillStringLists(&controller, table, 3, {3});
    EXPECT_EQ(table[0].type, list);
    // Entries past the count are not looked at.
    controller.lists[4] = {u"X"};
    fillStringLists(&controller, table, 1, {4});
    EXPECT_EQ(dynamic_cast<const ParameterTypeStringList*>(table[1].type)->getEntryCount(), 0);
}

TEST(ModuleParam, DestroyTableDeletesTypesAndEntries) {
    ModuleParameterDefinitionTable table;
    for (int32 i = 0; i < 4; ++i) {
        ModuleParameterDefinition& d = table.append();
        d.id = static_cast<uint32>(i);
        d.type = new ParameterTypeOffOn(); // the leak checker sees any type left behind
    }
    destroyTable(table);
    EXPECT_EQ(table.count(), 0);
}

//------------------------------------------------------------------------------------------------------
// Definitions of built-in modules referencing the shared types.

TEST(ModuleParam, UntitledDefinitionReportsItsNameAsTitles) {
    ModuleParameterDefinition def;
    initParameterDefinitionUntitled(def, 0x00020003, "SendGain", &kParamGainDb12, 0.75, 0., 2, 0x20000001);
    ParameterInfo info{};
    ASSERT_TRUE(fillParameterInfo(def, info));
    EXPECT_EQ(info.id, 0x00020003u);
    EXPECT_EQ(str(info.title), u"SendGain");
    EXPECT_EQ(str(info.shortTitle), u"SendGain");
    EXPECT_EQ(str(info.units), u"dB");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, 0.75);
    EXPECT_EQ(info.unitID, 2);
    EXPECT_EQ(info.flags, 0x20000001);
    EXPECT_EQ(def.type, &kParamGainDb12); // referenced, not copied
}

TEST(ModuleParam, ParameterInfoTextsAreCutTo127Characters) {
    const std::u16string longTitle(200, u'x');
    ModuleParameterDefinition def;
    initParameterDefinitionWithShortTitle(def, 1, longTitle.c_str(), u"Short", "Name", &kParamMidi7Bit, 0, 0, 0, 1);
    ParameterInfo info{};
    ASSERT_TRUE(fillParameterInfo(def, info));
    EXPECT_EQ(str(info.title), std::u16string(127, u'x'));
    EXPECT_EQ(str(info.shortTitle), u"Short");
    EXPECT_EQ(str(info.units), u"");
    EXPECT_EQ(info.stepCount, 127);

    initParameterDefinition(def, 2, u"Level", "Level", &kParamOffOn, 1, 0, 0, 1);
    EXPECT_TRUE(def.shortTitle.isEmpty());
    ASSERT_TRUE(fillParameterInfo(def, info));
    EXPECT_EQ(str(info.title), u"Level");
    EXPECT_EQ(str(info.shortTitle), u"Level"); // the name stands in

    initParameterDefinitionUntitled(def, 3, nullptr, &kParamOffOn, 0, 0, 0, 0);
    ASSERT_TRUE(fillParameterInfo(def, info));
    EXPECT_EQ(str(info.title), u"");
}

TEST(ModuleParam, ParameterInfoNeedsAType) {
    ModuleParameterDefinition def;
    initParameterDefinition(def, 4, u"Data", "Data", nullptr, 0, 0, 0, 0x100000);
    ParameterInfo info{};
    info.id = 1234;
    EXPECT_FALSE(fillParameterInfo(def, info));
    EXPECT_FALSE(fillParameterInfoNumbers(def, info));
    EXPECT_EQ(info.id, 1234u);

    initParameterDefinition(def, 5, u"Tune", "Tune", &kParamSemitones, 0.5, 0.1, 3, 0x8000001);
    std::u16string before = u"keep";
    std::copy(before.begin(), before.end(), info.title);
    info.title[4] = 0;
    ASSERT_TRUE(fillParameterInfoNumbers(def, info));
    EXPECT_EQ(info.id, 5u);
    EXPECT_EQ(info.stepCount, 24);
    EXPECT_EQ(info.defaultNormalizedValue, 0.5);
    EXPECT_EQ(info.unitID, 3);
    EXPECT_EQ(info.flags, 0x8000001);
    EXPECT_EQ(str(info.title), u"keep");
}

TEST(ModuleParam, ParameterValueStartsAtTheDefault) {
    static const ParameterTypeFloat floatType(-10.0, 10.0, nullptr, nullptr, 2);
    static const ParameterTypeInt intType(0, 8, nullptr, nullptr);
    struct Case {
        const ParameterType* type;
        double defaultValue;
        bool floating;
        double expected; // the value (and the default, where the value has one)
        bool hasDefault; // a value with a default of its own
    };
    const Case cases[] = {
        {nullptr, 0.25, true, 0.25, false},  // without a type: a float value from 0 to 1
        {&floatType, 0.75, true, 5.0, true}, // the type's float value, in its plain range
        {&intType, 0.5, false, 4.0, true},   // the type's integer value, the nearest whole number
        {&intType, 0.3, false, 2.0, true},
    };
    for (const Case& c : cases) {
        ModuleParameterDefinition d;
        initParameterDefinitionUntitled(d, 7, "P", c.type, c.defaultValue, 0.0, 0, 0);
        Korvane::UValue* value = createParameterValue(d);
        ASSERT_NE(value, nullptr);
        if (c.floating) {
            ASSERT_TRUE(value->isTypeOf("UFloatValue"));
            auto* f = static_cast<Korvane::UFloatValue*>(value);
            EXPECT_NEAR(f->getFloatValue(), c.expected, 1e-5) << c.defaultValue;
            ASSERT_EQ(value->isTypeOf("UFloatDefValue"), c.hasDefault);
            if (c.hasDefault) {
                EXPECT_NEAR(static_cast<Korvane::UFloatDefValue*>(value)->getDefault(), c.expected, 1e-5);
            }
        } else {
            ASSERT_TRUE(value->isTypeOf("UIntDefValue"));
            EXPECT_EQ(value->getValue(), static_cast<int32>(c.expected)) << c.defaultValue;
            EXPECT_EQ(static_cast<Korvane::UIntDefValue*>(value)->getDefault(), static_cast<int32>(c.expected));
        }
        value->release();
    }
}

TEST(ModuleParam, ParameterValueTakesTheStepOnlyWhenAsked) {
    for (const bool useStep : {false, true}) {
        ModuleParameterDefinition d;
        initParameterDefinitionUntitled(d, 7, "P", nullptr, 0.5, 0.125, 0,
                                        useStep ? ModuleParameterDefinition::kUseStep : 0u);
        Korvane::UValue* value = createParameterValue(d);
        ASSERT_NE(value, nullptr);
        auto* f = static_cast<Korvane::UFloatValue*>(value);
        EXPECT_DOUBLE_EQ(f->getStepSetting(), useStep ? 0.125 : 0.0);
        EXPECT_EQ(value->isStepwise(), useStep);
        EXPECT_NEAR(f->getFloatValue(), 0.5, 1e-6);
        value->release();
    }
}

} // namespace
} // namespace Ombrix
