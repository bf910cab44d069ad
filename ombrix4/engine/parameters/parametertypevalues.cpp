// The user-interface values the parameter types create for controls.
#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/uintdefvalue.h"
#include "base/platform/values/umenuvalue.h"
#include "base/platform/values/ustringlistvalue.h"
#include "ombrix4/engine/parameters/controls/parametermidicontrollervalue.h"
#include "ombrix4/engine/parameters/controls/parametervalue.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include <string>

namespace Ombrix {

namespace {

// Range, precision and step of a float kind's value; controls step it by its own step.
template <class Value> Korvane::UValue* configureFloat(Value* value, const ParameterTypeFloat& type) {
    value->setPrecision(type.getPrecision());
    value->setStep(type.getStep());
    value->setStepwise(true);
    return value;
}

// An integer value stepping by the type's increment.
template <class Value> Korvane::UValue* configureIncrement(Value* value, int32 increment) {
    value->setIncrement(increment);
    value->setStepwise(true);
    return value;
}

using IntIncValue = ParameterIncValue<ParameterValue<Korvane::UIntDefValue>>;
using FloatIncValue = ParameterIncValue<ParameterValue<Korvane::UFloatDefValue>>;

} // namespace

Korvane::UValue* ParameterType::createValue() const {
    return new ParameterValue<Korvane::UValue>(this);
}

Korvane::UValue* ParameterTypeInt::createValue() const {
    return configureIncrement(new IntIncValue(this, minimum, maximum), increment);
}

Korvane::UValue* ParameterTypeOffOn::createValue() const {
    return new ParameterValue<Korvane::UIntValue>(this, 0, 1);
}

Korvane::UValue* ParameterTypeFloat::createValue() const {
    return configureFloat(new ParameterValue<Korvane::UFloatDefValue>(this, minimum, maximum), *this);
}

Korvane::UValue* ParameterTypeFloatWithMinText::createValue() const {
    // The value keeps the value family's precision; its increment is the step as a whole number.
    return configureIncrement(new FloatIncValue(this, minimum, maximum), static_cast<int32>(step));
}

Korvane::UValue* ParameterTypeFloatHold::createValue() const {
    return configureFloat(new ParameterHoldValue<Korvane::UFloatDefValue>(this, minimum, maximum), *this);
}

Korvane::UValue* ParameterTypeFloatExp::createValue() const {
    return configureFloat(new ParameterFloatIncValue<Korvane::UFloatDefValue>(this, minimum, maximum), *this);
}

Korvane::UValue* ParameterTypeStringList::createValue() const {
    auto* value = new ParameterValue<Korvane::UStringListValue>(this);
    for (int32 i = 0; i < getEntryCount(); ++i)
        if (const char16* entry = getEntry(nullptr, i)) value->addText(entry);
    return value;
}

Korvane::UValue* ParameterTypeMenuStringList::createValue() const {
    auto* value = new ParameterValue<Korvane::UMenuValue>(this, nullptr, 0);
    buildParameterMenu(*this, *value);
    return value;
}

Korvane::UValue* ParameterTypeMidiChannel::createValue() const {
    return new ParameterValue<Korvane::UIntDefValue>(this, minimum, maximum);
}

Korvane::UValue* ParameterTypeMidiController::createValue() const {
    auto* value = new ParameterMidiControllerValue(this, standardSet, offText.c_str());
    value->setRangeText(getValueRanges());
    return value;
}

Korvane::UValue* ParameterTypeString::createValue() const {
    return new UStringDataValue(initialText);
}

Korvane::UValue* ParameterTypeStringUTF8::createValue() const {
    return new UTF8StringDataValue(initialText);
}

// Fills a menu value from the entries of a list: "~" adds a separator before an entry, "\" separated
// names are submenus (created when missing), the last segment is an item tagged with the entry index.
void buildParameterMenu(const ParameterTypeStringList& type, Korvane::UMenuValue& value) {
    value.beginMenuRebuild();
    Korvane::UMenu* root = value.getRootMenu();
    for (int32 i = 0; i < type.getEntryCount(); ++i) {
        const char16* entry = type.getEntry(nullptr, i);
        if (!entry) continue;
        if (*entry == u'~') {
            root->addItem(u"~-~");
            ++entry;
        }
        Korvane::UMenu* current = root;
        const char16* segment = entry;
        for (const char16* p = entry; *p; ++p) {
            if (*p != u'\\') continue;
            std::u16string name(segment, p);
            Korvane::UMenuItem* item = current->findSubMenu(name.c_str());
            if (!item) item = current->addSubMenu(new Korvane::UMenu(name.c_str()));
            current = item->subMenu.get();
            segment = p + 1;
        }
        current->addItem(segment, i);
    }
    value.setMax(type.getMax());
}

} // namespace Ombrix
