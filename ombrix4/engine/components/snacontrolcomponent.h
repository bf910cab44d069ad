// The layer's SNA component: eight parameter names the editor shows for the SNA assignments (held by the
// documents only) and the "Bypass SNA" switch, which the layer hands down to everything processed below it.
#pragma once

#include "ombrix4/engine/components/componentbase.h"

namespace Ombrix {

class ParameterType;
class ModuleParameterTable;

class SNAControlComponent : public Component<SNAControlComponent> {
public:
    enum ParamId : Korvane::int32 { kName1 = 1, kBypass = 9 };

    // Id 9 switches the bypass (on at 0.5 and above); every other identifier is ignored.
    void setParameter(Korvane::int32 id, double x) override;
    double getParameter(Korvane::int32 id) override { return id == kBypass && bypass ? 1.0 : 0.0; }
    void setDataParameter(Korvane::int32, Korvane::IBStream*) override {}
    bool isDataParameterEqual(Korvane::int32, Korvane::IBStream*) override { return false; }

    bool isBypassed() const { return bypass; }

    // The text type for ids 1 to 8, the off/on type for 9, null for others.
    static const ParameterType* getSnaParameterType(Korvane::int32 id);
    // The component's nine definitions.
    static const ModuleParameterTable* getParameterTable();

private:
    bool bypass = false;
};

} // namespace Ombrix
