// The parameter objects of an edit controller: the record a host asks for, the current normalized
// value, and the conversions between normalized values, plain values and display texts.
#pragma once

#include "base/core/containers/tarray.h"
#include "base/core/object/fobject.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"

namespace Korvane::Qev {

// A value from 0 to 1, shown as a number with `precision` decimals, or as "On"/"Off" with one step.
class Parameter : public FObject {
    KR_DECLARE_CLASS(Parameter, FObject)

    // All-zero record, value 0.
    Parameter();
    // A copy of the record; the value starts at its default.
    explicit Parameter(const ParameterInfo& info);
    // Title and units cut to 127 characters (null: empty); short title empty; the value starts at the
    // default.
    Parameter(const TChar* title, ParamID id, const TChar* units = nullptr, ParamValue defaultValueNormalized = 0.,
              int32 stepCount = 0, int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);
    ~Parameter() override;

    // Stores the value clamped to [0, 1] and tells the dependents (message 1). False when the value
    // was already held (or is not a number): nothing changes then.
    virtual bool setNormalized(ParamValue value);
    // The display text of a normalized value, cut to 127 characters and terminated.
    virtual void toString(ParamValue valueNormalized, String128 text) const;
    // The normalized value a display text stands for; false when the text holds no number.
    virtual bool fromString(const TChar* text, ParamValue& valueNormalized) const;
    // Plain and normalized values are the same here.
    virtual ParamValue toPlain(ParamValue valueNormalized) const;
    virtual ParamValue toNormalized(ParamValue plainValue) const;

    const ParameterInfo& getInfo() const { return info; }
    ParameterInfo& getInfo() { return info; }
    ParamValue getNormalized() const { return valueNormalized; }
    int32 getPrecision() const { return precision; }
    void setPrecision(int32 value) { precision = value; }

protected:
    ParameterInfo info;
    ParamValue valueNormalized = 0.;
    int32 precision = 4;
};

// A plain range from min to max, continuous (step count 0), a switch (1) or whole steps from min (> 1).
class RangeParameter : public Parameter {
    KR_DECLARE_CLASS(RangeParameter, Parameter)

    // Range 0 to 1.
    RangeParameter();
    RangeParameter(const ParameterInfo& paramInfo, ParamValue min, ParamValue max);
    // The default is given as a plain value and stored normalized; the current value starts at 0.
    RangeParameter(const TChar* title, ParamID id, const TChar* units = nullptr, ParamValue minPlain = 0.,
                   ParamValue maxPlain = 1., ParamValue defaultValuePlain = 0., int32 stepCount = 0,
                   int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);

    void toString(ParamValue valueNormalized, String128 text) const override;
    bool fromString(const TChar* text, ParamValue& valueNormalized) const override;
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

    virtual ParamValue getMin() const;
    virtual void setMin(ParamValue value);
    virtual ParamValue getMax() const;
    virtual void setMax(ParamValue value);

protected:
    ParamValue minPlain = 0.;
    ParamValue maxPlain = 1.;

private:
    // The conversion of this class itself, whatever a subclass overrides.
    ParamValue rangeToNormalized(ParamValue plainValue) const;
};

// One text per step: the plain value is the index of a text.
class StringListParameter : public Parameter {
    KR_DECLARE_CLASS(StringListParameter, Parameter)

    // An empty list (step count -1, default 0); each appended text raises the step count by one.
    StringListParameter(const TChar* title, ParamID id, const TChar* units = nullptr,
                        int32 flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList,
                        UnitID unitID = kRootUnitId);
    // Keeps the record's step count; the list starts empty.
    explicit StringListParameter(const ParameterInfo& paramInfo);
    ~StringListParameter() override;
    StringListParameter(const StringListParameter&) = delete;
    StringListParameter& operator=(const StringListParameter&) = delete;

    // Appends a copy of the text (null: an empty text) and raises the step count; false when out of
    // memory (nothing changes then).
    virtual bool appendString(const TChar* text);

    void toString(ParamValue valueNormalized, String128 text) const override;
    // Finds the first entry identical to the text (case-sensitive).
    bool fromString(const TChar* text, ParamValue& valueNormalized) const override;
    ParamValue toPlain(ParamValue valueNormalized) const override;
    ParamValue toNormalized(ParamValue plainValue) const override;

    int32 getStringCount() const { return strings.count(); }

protected:
    // Owned copies, each allocated with new[] and zero-terminated.
    TArray<TChar*> strings{0, 10};
};

} // namespace Korvane::Qev
