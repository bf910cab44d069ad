#include "ombrix4/engine/components/filtershape.h"

#include "ombrix4/engine/components/filtercomponent.h"

#include <cmath>

namespace Ombrix {

namespace {

const char16* const kShapeTexts[] = {
    u"LP24",     u"LP18",      u"LP12",      u"LP6",      u"BP12",      u"BP24",  u"HP6+LP18", u"HP6+LP12",
    u"HP12+LP6", u"HP18+LP6",  u"HP24",      u"HP18",     u"HP12",      u"HP6",   u"BR12",     u"BR24",
    u"BR12+LP6", u"BR12+LP12", u"BP12+BR12", u"HP6+BR12", u"HP12+BR12", u"AP",    u"AP+LP6",   u"HP6+AP",
    u"LP 36",    u"HP 36",     u"BP 36",     u"BR 36",    u"Comb+",     u"Comb-", nullptr};

} // namespace

FilterShapeValue::FilterShapeValue(const ParameterTypeStringList* type)
    : ParameterValue<Korvane::UMenuValue>(type, nullptr, 0), list(type) {
    setMax(FilterShape::Count - 1);
}

void FilterShapeValue::setFilterType(int32 type) {
    if (type == filterType) return;
    filterType = type;
    rebuildMenu();
}

void FilterShapeValue::rebuildMenu() {
    beginMenuRebuild();
    const FilterShapeFilter filter(this);
    for (int32 i = 0; i < list->getEntryCount(); ++i) {
        if (const char16* entry = list->getEntry(&filter, i)) getRootMenu()->addItem(entry, i);
    }
}

bool FilterShapeFilter::isEntryOffered(int32 index) const {
    return Filter::isShapeAvailable(value->filterType, index);
}

ParameterTypeFilterShape::ParameterTypeFilterShape() noexcept : ParameterTypeMenuStringList(0, kShapeTexts) {}

Korvane::UValue* ParameterTypeFilterShape::createValue() const {
    auto* value = new FilterShapeValue(this);
    value->rebuildMenu(); // type 0: no entry is offered yet
    return value;
}

ParameterType* ParameterTypeFilterShape::clone() const {
    return new ParameterTypeFilterShape();
}

ParameterTypeFloatX3::ParameterTypeFloatX3(double minimum, double maximum, const char16* unit, const char16* format,
                                           int32 precision) noexcept
    : ParameterTypeFloat(minimum, maximum, unit, format, precision, 0.f) {}

double ParameterTypeFloatX3::toPlain(double normalized) const {
    return minimum + (maximum - minimum) * normalized * normalized * normalized;
}

double ParameterTypeFloatX3::toNormalized(double plain) const {
    return std::cbrt(static_cast<float>((plain - minimum) / (maximum - minimum)));
}

ParameterType* ParameterTypeFloatX3::clone() const {
    return new ParameterTypeFloatX3(minimum, maximum, unit, format, precision);
}

} // namespace Ombrix
