// The filter-shape list with a menu that offers only the shapes of the zone's filter type, and the cubic
// frequency type of the filter pages.
#pragma once

#include "base/platform/values/umenuvalue.h"
#include "ombrix4/engine/parameters/controls/parametervalue.h"
#include "ombrix4/engine/parameters/parametertype.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

namespace Ombrix {

// A shape menu value. Its range stays the whole list (0 to 29) whatever entries the menu shows.
class FilterShapeValue : public ParameterValue<Korvane::UMenuValue> {
public:
    explicit FilterShapeValue(const ParameterTypeStringList* list);

    // Offers the shapes of a filter type; the same type again leaves the menu as it is.
    void setFilterType(int32 type);
    // Fills the menu with the list entries the type offers.
    void rebuildMenu();

    int32 filterType = 0;

private:
    const ParameterTypeStringList* list;
};

// Accepts the list entries available for the value's filter type.
class FilterShapeFilter : public IParameterTypeStringListFilter {
public:
    explicit FilterShapeFilter(const FilterShapeValue* value) : value(value) {}
    bool isEntryOffered(int32 index) const override;

private:
    const FilterShapeValue* value;
};

// The 30 filter shapes, "LP24" to "Comb-".
class ParameterTypeFilterShape : public ParameterTypeMenuStringList {
public:
    ParameterTypeFilterShape() noexcept;

    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
};

// A float on a cubic curve: plain = minimum + (maximum - minimum) x normalized^3.
class ParameterTypeFloatX3 : public ParameterTypeFloat {
public:
    ParameterTypeFloatX3(double minimum, double maximum, const char16* unit, const char16* format,
                         int32 precision) noexcept;

    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    ParameterType* clone() const override;
};

} // namespace Ombrix
