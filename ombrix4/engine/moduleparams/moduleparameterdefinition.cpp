#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"

#include "base/core/text/wideliteralcache.h"
#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/uintdefvalue.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Ombrix {

namespace {

// Copies a text into a fixed record field of the plug-in interface: at most 127 characters and a
// terminating zero.
void copyText128(Korvane::Qev::String128& field, const char16* text) {
    int32 i = 0;
    for (; text && text[i] && i < 127; ++i)
        field[i] = text[i];
    field[i] = 0;
}

// The title, or else the name made wide, or else empty.
void copyTitleOrName(Korvane::Qev::String128& field, const Korvane::FString& title, const char8* name) {
    if (!title.isEmpty()) {
        copyText128(field, title.text16());
    } else if (name) {
        Korvane::String wide(name);
        copyText128(field, wide.text16());
    } else {
        field[0] = 0;
    }
}

// 10 to the power of exponent in 32-bit float by repeated squaring.
float powerOfTen(int32 exponent) {
    uint32 n = exponent < 0 ? static_cast<uint32>(-static_cast<int64>(exponent)) : static_cast<uint32>(exponent);
    float result = 1.f;
    float base = 10.f;
    while (n) {
        if (n & 1) result *= base;
        base *= base;
        n >>= 1;
    }
    return exponent < 0 ? 1.f / result : result;
}

// The length of a text in a fixed field, which a text that fills the field leaves without a zero.
int32 fieldLength(const Korvane::Qev::String128& field) {
    int32 n = 0;
    while (n < 128 && field[n])
        ++n;
    return n;
}

// A wide copy of a text of static data that lives as long as the program (types reference their texts).
const char16* wideStatic(const char8* text) {
    return Korvane::toWideLiteral(Korvane::wideLiteralCache(), text);
}

// Adjusting the display attributes of types that a table created for itself (before they are shared).
struct TypeSetUp : ParameterType {
    static void setFormat(const ParameterType& type, const char16* format) {
        const_cast<ParameterType&>(type).*(&TypeSetUp::format) = format;
    }
};
struct FloatTypeSetUp : ParameterTypeFloat {
    static void setPrecision(const ParameterTypeFloat& type, int32 precision) {
        const_cast<ParameterTypeFloat&>(type).*(&FloatTypeSetUp::precision) = precision;
    }
    static void setStep(const ParameterTypeFloat& type, float step) {
        const_cast<ParameterTypeFloat&>(type).*(&FloatTypeSetUp::step) = step;
    }
};

} // namespace

//------------------------------------------------------------------------------------------------------
void initParameterDefinition(ModuleParameterDefinition& definition, uint32 id, const char16* title, const char8* name,
                             const ParameterType* type, double defaultValue, double step, int32 unitId, uint32 flags) {
    initParameterDefinitionUntitled(definition, id, name, type, defaultValue, step, unitId, flags);
    if (title) definition.title.assignWide(title);
}

void initParameterDefinitionWithShortTitle(ModuleParameterDefinition& definition, uint32 id, const char16* title,
                                           const char16* shortTitle, const char8* name, const ParameterType* type,
                                           double defaultValue, double step, int32 unitId, uint32 flags) {
    initParameterDefinition(definition, id, title, name, type, defaultValue, step, unitId, flags);
    if (shortTitle) definition.shortTitle.assignWide(shortTitle);
}

void initParameterDefinitionUntitled(ModuleParameterDefinition& definition, uint32 id, const char8* name,
                                     const ParameterType* type, double defaultValue, double step, int32 unitId,
                                     uint32 flags) {
    definition.id = id;
    definition.title.remove();
    definition.shortTitle.remove();
    definition.name = name;
    definition.type = type;
    definition.defaultValue = defaultValue;
    definition.step = step;
    definition.unitId = unitId;
    definition.flags = flags;
}

bool fillParameterInfo(const ModuleParameterDefinition& definition, Korvane::Qev::ParameterInfo& info) {
    if (!fillParameterInfoNumbers(definition, info)) return false;
    copyTitleOrName(info.title, definition.title, definition.name);
    copyTitleOrName(info.shortTitle, definition.shortTitle, definition.name);
    copyText128(info.units, definition.type->getUnit());
    return true;
}

bool fillParameterInfoNumbers(const ModuleParameterDefinition& definition, Korvane::Qev::ParameterInfo& info) {
    if (!definition.type) return false;
    info.id = definition.id;
    info.stepCount = definition.type->getStepCount();
    info.defaultNormalizedValue = definition.defaultValue;
    info.unitID = definition.unitId;
    info.flags = static_cast<int32>(definition.flags);
    return true;
}

//------------------------------------------------------------------------------------------------------
void fillFromParameterInfo(ModuleParameterDefinition& definition, const Korvane::Qev::ParameterInfo& info) {
    definition.id = info.id;
    definition.title.assignFromWide(info.title, fieldLength(info.title));
    definition.shortTitle.assignFromWide(info.shortTitle, fieldLength(info.shortTitle));
    definition.name = nullptr;
    definition.defaultValue = info.defaultNormalizedValue;
    definition.step = 0.;
    definition.unitId = 0;
    definition.flags = static_cast<uint32>(info.flags);
    definition.type = nullptr;
}

double normalizeDefault(const InternalParameterDescription& description, double plain) {
    return (plain - description.minimum) / (description.maximum - description.minimum);
}

void fillFromDescription(ModuleParameterDefinition& definition, const InternalParameterDescription& description) {
    definition.id = description.id;
    // The texts are fixed fields of 128 bytes: a text that fills its field is taken without a zero.
    definition.shortTitle.assignFrom8(description.name, static_cast<int32>(strnlen(description.name, 128)));
    definition.title.assignFrom8(description.title, static_cast<int32>(strnlen(description.title, 128)));
    definition.defaultValue = normalizeDefault(description, description.defaultValue);
    definition.flags = description.flags;
    if (description.flags & ModuleParameterDefinition::kBypass) {
        definition.title.assign8("Bypass");
        definition.shortTitle.assign8("Bypass");
    }

    switch (description.kind) {
    case InternalParameterDescription::kInt:
        definition.type =
            new ParameterTypeInt(static_cast<int32>(description.minimum), static_cast<int32>(description.maximum),
                                 wideStatic(description.unit), wideStatic(description.displayFormat), 1);
        break;
    case InternalParameterDescription::kFloat:
    case InternalParameterDescription::kFloat2:
        definition.type = new ParameterTypeFloat(description.minimum, description.maximum, wideStatic(description.unit),
                                                 wideStatic(description.displayFormat), description.precision,
                                                 static_cast<float>(description.step));
        break;
    case InternalParameterDescription::kOffOn:
        definition.type = new ParameterTypeOffOn();
        break;
    case InternalParameterDescription::kStringList:
        // Empty until fillStringLists gives it the controller's texts.
        definition.type = new ParameterTypeStringList(0, static_cast<const char16* const*>(nullptr));
        break;
    default:
        definition.type = new ParameterTypeFloat(0., 1., kParamTextEmpty, u"%4.2f", 2, 0.f);
        break;
    }

    definition.name = description.name;
    definition.unitId = description.extra;
    definition.step = static_cast<double>(powerOfTen(-description.precision));
}

int32 removeDefinition(ModuleParameterDefinitionTable& table, uint32 id) {
    auto& entries = table.entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id) continue;
        delete it->type;
        entries.erase(it);
        return 1;
    }
    return 0;
}

void setDisplayFormat(ModuleParameterDefinitionTable& table, uint32 id, const char16* format) {
    for (auto& entry : table.entries)
        if (entry.id == id && entry.type) TypeSetUp::setFormat(*entry.type, format);
}

void setFloatPrecision(ModuleParameterDefinitionTable& table, uint32 id, int32 precision) {
    for (auto& entry : table.entries)
        if (entry.id == id)
            if (auto* floatType = dynamic_cast<const ParameterTypeFloat*>(entry.type))
                FloatTypeSetUp::setPrecision(*floatType, precision);
}

void setFloatStep(ModuleParameterDefinitionTable& table, uint32 id, float step) {
    for (auto& entry : table.entries)
        if (entry.id == id)
            if (auto* floatType = dynamic_cast<const ParameterTypeFloat*>(entry.type))
                FloatTypeSetUp::setStep(*floatType, step);
}

void replaceType(ModuleParameterDefinitionTable& table, uint32 id, ParameterType* newType) {
    bool given = false;
    for (auto& entry : table.entries) {
        if (entry.id != id) continue;
        // Each entry owns its type: a second entry with the same identifier gets a copy of the new one.
        ParameterType* type = newType && given ? newType->clone() : newType;
        given = given || newType;
        if (entry.type && type) entry.defaultValue = type->toNormalized(entry.type->toPlain(entry.defaultValue));
        delete entry.type;
        entry.type = type;
    }
    if (!given) delete newType; // no entry took it
}

void fillStringLists(IModuleParameterStringSource* controller, ModuleParameterDefinitionTable& table, int32 count,
                     const std::set<uint32>& ids) {
    if (!controller) return;
    const int32 limit = std::min(count, table.count());
    for (uint32 id : ids) {
        for (int32 i = 0; i < limit; ++i) {
            ModuleParameterDefinition& entry = table[i];
            if (entry.id != id) continue;
            if (entry.type && entry.type->getStepCount() > 0) continue;
            const int32 n = controller->getStringCount(id);
            if (n < 0) continue;
            // New wide copies, owned by the new list.
            std::vector<const char16*> texts;
            texts.reserve(static_cast<size_t>(n) + 1);
            for (int32 k = 0; k < n; ++k) {
                Korvane::String text;
                if (!controller->getString(id, k, text)) text.remove();
                const char16* wide = text.text16();
                const size_t length = Korvane::ConstString::textLengthWide(wide);
                auto* copy = new char16[length + 1];
                std::memcpy(copy, wide, length * sizeof(char16));
                copy[length] = 0;
                texts.push_back(copy);
            }
            texts.push_back(nullptr);
            auto* list = new ParameterTypeStringList(n, texts.data());
            list->setOwnsTexts();
            delete entry.type;
            entry.type = list;
        }
    }
}

void destroyTable(ModuleParameterDefinitionTable& table) {
    for (auto& entry : table.entries) {
        delete entry.type;
        entry.type = nullptr;
    }
    table.entries.clear();
    table.entries.shrink_to_fit();
}

ModuleParameterDefinitionTable::~ModuleParameterDefinitionTable() {
    destroyTable(*this);
}

Korvane::UValue* createParameterValue(const ModuleParameterDefinition& definition) {
    Korvane::UValue* value = definition.type ? definition.type->createValue() : new Korvane::UFloatValue(0., 1.);
    if (!value) return nullptr;
    const float normalized = static_cast<float>(definition.defaultValue);
    if (value->isTypeOf("UFloatValue")) {
        auto* floatValue = static_cast<Korvane::UFloatValue*>(value);
        floatValue->setNormalized(normalized);
        if (value->isTypeOf("UFloatDefValue"))
            static_cast<Korvane::UFloatDefValue*>(value)->setDefault(floatValue->getFloatValue());
        if (definition.flags & ModuleParameterDefinition::kUseStep)
            floatValue->setStep(static_cast<float>(definition.step));
    } else {
        const double minimum = value->getMin(), maximum = value->getMax();
        value->setValue(static_cast<int32>(std::lround(minimum + (maximum - minimum) * normalized)));
        if (value->isTypeOf("UIntDefValue")) static_cast<Korvane::UIntDefValue*>(value)->setDefault(value->getValue());
    }
    if (definition.flags & ModuleParameterDefinition::kUseStep) value->setStepwise(true);
    return value;
}

} // namespace Ombrix
