// Values for controls bound to a parameter type: a value class of the user-interface value family
// whose texts, text entry and steps come from the parameter type. The type is referenced, never owned,
// and must outlive the value. Parameter values are user-interface objects, used on that thread only.
//
// The templates build on a value class T of the family: its isTypeOf (name, with bases), integer
// reading and setting (getValue / setValue with getMin / getMax), the flags word (protected member
// flags) and, where T has them, its normalized reading and setting (getNormalized / setNormalized), its
// edit report (notifyEdit) and, for float-increment values, getStep (the step in effect) and
// getPrecision. Without a normalized reading the integer range gives it: (value - minimum) /
// (maximum - minimum), and setting takes the nearest whole number. Without an edit report of its own the
// value's change announcement (made by its setters) is the only report.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"
#include "ombrix4/engine/parameters/parametertype.h"

#include <cmath>
#include <utility>

namespace Ombrix {

// The parameter type that a parameter value is bound to.
class ParameterValueBase {
public:
    explicit ParameterValueBase(const ParameterType* type) : type(type) {}
    const ParameterType* getParameterType() const { return type; }

protected:
    const ParameterType* type;
};

// Reading and setting a value of the family as a normalized number (32-bit float), and its edit report.
namespace ParameterValueAccess {

template <class T> float getNormalized(const T& value) {
    if constexpr (requires { value.getNormalized(); }) {
        return static_cast<float>(value.getNormalized());
    } else {
        const float minimum = static_cast<float>(value.getMin());
        const float maximum = static_cast<float>(value.getMax());
        return maximum == minimum ? 0.f : (static_cast<float>(value.getValue()) - minimum) / (maximum - minimum);
    }
}

template <class T> void setNormalized(T& value, float normalized) {
    if constexpr (requires { value.setNormalized(normalized); }) {
        value.setNormalized(normalized);
    } else {
        const double minimum = value.getMin();
        const double maximum = value.getMax();
        value.setValue(static_cast<Korvane::int32>(std::lround(minimum + (maximum - minimum) * normalized)));
    }
}

} // namespace ParameterValueAccess

// Bits of the value family's flags word that parameter values use.
enum ParameterValueFlags : Korvane::uint32 {
    kParameterValueEditing = 0x400, // from "BeginEdit" until "EndEdit"
    kParameterValueHold = 0x80000,  // set by hold values
};

//------------------------------------------------------------------------------------------------------
template <class T> class ParameterValue : public T, public ParameterValueBase {
public:
    static constexpr const char* kTypeName = "Ombrix::ParameterValue";

    // The arguments after the type go to the value class.
    template <class... Args>
    explicit ParameterValue(const ParameterType* type, Args&&... args)
        : T(std::forward<Args>(args)...), ParameterValueBase(type) {}

    // True for "Ombrix::ParameterValue"; with bases also for T's class names down to "FObject". The
    // class name stays T's.
    bool isTypeOf(const char* name, bool askBaseClass = true) const override {
        return Korvane::classNameEquals(name, kTypeName) || (askBaseClass && T::isTypeOf(name, true));
    }

    // Appends the type's text of the current value (at most 79 characters).
    virtual void appendValueText(Korvane::String& text) {
        char16 buffer[80] = {};
        const float normalized = ParameterValueAccess::getNormalized<T>(*this);
        type->toString(normalized, buffer, 79);
        buffer[79] = 0;
        text.appendFromWide(buffer);
    }

    // Reads the text through the type, starting from the current value: 0 (nothing changed) when the
    // type cannot read it; otherwise the value is set and its change reported, and the report's result
    // is returned.
    virtual Korvane::int32 setValueText(const char16* text) {
        double normalized = ParameterValueAccess::getNormalized<T>(*this);
        if (!type->fromString(text, normalized)) return 0;
        ParameterValueAccess::setNormalized<T>(*this, static_cast<float>(normalized));
        return reportEdit();
    }

    // Reports a change made by an edit: T's edit report when it has one (its result), else 1 (the
    // setter's change announcement was the report).
    virtual Korvane::int32 reportEdit() {
        if constexpr (requires(T & v) { v.notifyEdit(); }) {
            return static_cast<Korvane::int32>(T::notifyEdit());
        } else {
            return 1;
        }
    }

    bool isEditing() const { return (this->flags & kParameterValueEditing) != 0; }
};

//------------------------------------------------------------------------------------------------------
// A value that steps by a whole increment in plain units (B is a ParameterValue<...>).
template <class B> class ParameterIncValue : public B {
public:
    template <class... Args>
    explicit ParameterIncValue(const ParameterType* type, Args&&... args) : B(type, std::forward<Args>(args)...) {}

    void setIncrement(Korvane::int32 value) { incrementValue = value; }
    Korvane::int32 getIncrement() const { return incrementValue; }

    // The integer value minus / plus the increment, reported as an edit.
    void decrement() { stepBy(-incrementValue); }
    void increment() { stepBy(incrementValue); }

protected:
    void stepBy(Korvane::int32 delta) {
        this->setValue(this->getValue() + delta);
        this->reportEdit();
    }

    Korvane::int32 incrementValue = 1;
};

//------------------------------------------------------------------------------------------------------
// A value that reports edits only when the user lets go: changes made between "BeginEdit" and
// "EndEdit" reach the owner with the report that ends the edit.
template <class T> class ParameterHoldValue : public ParameterValue<T> {
public:
    template <class... Args>
    explicit ParameterHoldValue(const ParameterType* type, Args&&... args)
        : ParameterValue<T>(type, std::forward<Args>(args)...) {
        this->flags |= kParameterValueHold;
    }

    // Silent while the value is being edited.
    Korvane::int32 reportEdit() override {
        if (this->isEditing()) return 0;
        return ParameterValue<T>::reportEdit();
    }
};

//------------------------------------------------------------------------------------------------------
// A float value that steps in the plain domain of its type: each step moves the plain value by the
// value's step (or one unit of its last shown decimal), whatever the type's curve.
template <class T> class ParameterFloatIncValue : public ParameterValue<T> {
public:
    template <class... Args>
    explicit ParameterFloatIncValue(const ParameterType* type, Args&&... args)
        : ParameterValue<T>(type, std::forward<Args>(args)...) {}

    void decrement() { stepBy(-plainStep()); }
    void increment() { stepBy(plainStep()); }

protected:
    double plainStep() const {
        const double step = this->getStep();
        if (step != 0.) return step;
        const Korvane::int32 precision = this->getPrecision();
        return precision <= 0 ? 1. : std::pow(10., -precision);
    }
    void stepBy(double delta) {
        const double plain = this->type->toPlain(ParameterValueAccess::getNormalized<T>(*this));
        ParameterValueAccess::setNormalized<T>(*this, static_cast<float>(this->type->toNormalized(plain + delta)));
        this->reportEdit();
    }
};

} // namespace Ombrix
