// The test module's edit controller: the processor's parameters, two units and a program list.
#pragma once

#include "base/plugininterface/controller/editcontrollerex1.h"

namespace KitTestModule {

// Parameters: "Gain" (0 to 2, continuous), "Mode" (a list of three texts), "Bypass" (a switch),
// "Transpose" (-12 to 12 in whole steps) and the program list's selection parameter. Units: the root
// with the program list "Factory" (three programs, pitch names) and "Tone" below it. Its own state is
// the selected unit and the selected program; the processor's state sets the four processor parameters.
class KitTestController : public Korvane::Qev::EditControllerEx1 {
public:
    KR_DECLARE_CLASS(KitTestController, EditControllerEx1)

    // Builds the parameters, units and program list on the first initialize.
    Korvane::tresult initialize(Korvane::FUnknown* context) override;
    Korvane::tresult setComponentState(Korvane::IBStream* state) override;
    Korvane::tresult setState(Korvane::IBStream* state) override;
    Korvane::tresult getState(Korvane::IBStream* state) override;
    // Acknowledges the processor's reply to its hello.
    Korvane::tresult notify(Korvane::Qev::IMessage* message) override;
    // A text from the host starts the exchange: a hello carrying the text goes to the peer.
    Korvane::tresult receiveText(const Korvane::char8* text) override;

    static constexpr Korvane::int32 kStateVersion = 1;

private:
    void buildParameters();
    void buildUnits();
};

} // namespace KitTestModule
