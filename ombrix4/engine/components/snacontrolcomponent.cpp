#include "ombrix4/engine/components/snacontrolcomponent.h"

#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

namespace Ombrix {

void SNAControlComponent::setParameter(Korvane::int32 id, double x) {
    if (id == kBypass) bypass = x >= 0.5;
}

const ParameterType* SNAControlComponent::getSnaParameterType(Korvane::int32 id) {
    static const ParameterTypeString text;
    static const ParameterTypeOffOn offOn;
    if (id >= kName1 && id < kName1 + 8) return &text;
    if (id == kBypass) return &offOn;
    return nullptr;
}

const ModuleParameterTable* SNAControlComponent::getParameterTable() {
    static const Korvane::char16* const titles[9] = {u"Parameter Name 1", u"Parameter Name 2", u"Parameter Name 3",
                                                     u"Parameter Name 4", u"Parameter Name 5", u"Parameter Name 6",
                                                     u"Parameter Name 7", u"Parameter Name 8", u"Bypass SNA"};
    static const Korvane::char16* const shortTitles[9] = {u"Name1", u"Name2", u"Name3", u"Name4",    u"Name5",
                                                          u"Name6", u"Name7", u"Name8", u"SNABypass"};
    static const Korvane::char8* const names[9] = {"Name1", "Name2", "Name3", "Name4",    "Name5",
                                                   "Name6", "Name7", "Name8", "SNABypass"};
    static ModuleParameterDefinition definitions[9];
    static ModuleParameterTable table;
    static const bool built = [] {
        for (Korvane::int32 i = 0; i < 9; ++i)
            initParameterDefinitionWithShortTitle(definitions[i], static_cast<Korvane::uint32>(i + 1), titles[i],
                                                  shortTitles[i], names[i], getSnaParameterType(i + 1), 0.0, 0.0, 0,
                                                  i < 8 ? ModuleParameterDefinition::kDataValued : 0x2000000u);
        table.addDefinitions(definitions, 9);
        table.finish();
        return true;
    }();
    (void)built;
    return &table;
}

} // namespace Ombrix
