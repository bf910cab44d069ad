// The controller-surface document of a plug-in: pages of cells whose layers (knobs, switches, displays)
// are bound to parameters, written as XML on the stream a host hands to the controller.
#pragma once

#include "base/core/object/funknown.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"

#include <string>

namespace Korvane {
class IBStream;
class IBStreamer;
} // namespace Korvane

namespace Korvane::Qev {

// What the host asks for: four zero-terminated 8-bit texts.
struct RepresentationInfo {
    char8 vendor[64];  // maker of the controller surface
    char8 name[64];    // the surface model
    char8 version[64]; // version text
    char8 host[64];    // host name; may be empty
};
static_assert(sizeof(RepresentationInfo) == 256);

// The controller's side of the request: writes its representation for the surface on the stream.
class IXmlRepresentationController : public FUnknown {
public:
    static constexpr FUID iid{0xA81A0471, 0x48C34DC4, 0xAC30C9E1, 0x3C8393D5};

    virtual tresult getXmlRepresentationStream(RepresentationInfo& info, IBStream* stream) = 0;

protected:
    ~IXmlRepresentationController() = default;
};

// Writes one representation document element by element. A nesting level guards the element order:
// an operation called at the wrong level writes nothing and answers false. Destroying the writer closes
// whatever is open and ends the document.
class RepresentationXmlWriter {
public:
    enum LayerType : int32 {
        kKnob = 0,
        kPressedKnob,
        kSwitchKnob,
        kSwitch,
        kLED,
        kLink,
        kDisplay,
        kFader,
        kLayerTypeCount
    };

    // Writes the prologue and opens the representation element (level 0).
    RepresentationXmlWriter(const RepresentationInfo& info, const char8* pluginVendor, const char8* pluginName,
                            const FUID& classId, IBStream* stream);
    ~RepresentationXmlWriter();
    RepresentationXmlWriter(const RepresentationXmlWriter&) = delete;
    RepresentationXmlWriter& operator=(const RepresentationXmlWriter&) = delete;

    // A unit id of -1 writes no unit.
    bool startPage(const char8* name, int32 unitId = -1);
    bool endPage();
    bool startCell();
    bool endCell();
    bool startEndCell();
    // A layer of the type index bound to the parameter; function and style may be null.
    bool startLayer(int32 type, int32 parameterId, const char8* function = nullptr, const char8* style = nullptr);
    bool startEndLayer(int32 type, int32 parameterId, const char8* function = nullptr, const char8* style = nullptr);
    bool endLayer();
    bool startEndCellOneLayer(int32 type, int32 parameterId, const char8* function = nullptr,
                              const char8* style = nullptr);

    // The parameter forms choose type and style from the parameter: read-only ones are LEDs, two-state
    // ones looped push switches, the others knobs.
    bool startLayer(const ParameterInfo& info, const char8* function = nullptr);
    bool startLayer(const ParameterInfo& info, const char8* function, bool end);
    bool startEndLayer(const ParameterInfo& info, const char8* function = nullptr);
    bool startEndCellOneLayer(const ParameterInfo& info, const char8* function = nullptr);
    bool startEndCellOneLayerWithTitle(const ParameterInfo& info, const char8* function = nullptr);
    // The title display of the current layer: the title, a short form of at most 8 characters and one of
    // at most 4. False (nothing written) for an empty title or outside a layer.
    bool startTitleDisplay(const ParameterInfo& info);

    int32 getLevel() const { return level; }

    // The text with &, <, > and " replaced by XML's predefined entity references.
    static std::string escaped(const std::string& text);
    // UTF-16 text (up to its terminator or count units) as UTF-8; an unpaired surrogate becomes U+FFFD.
    static std::string utf8(const char16* text, size_t count = std::string::npos);

private:
    bool moveTo(int32 newLevel);
    void write(const std::string& text);
    void writeLine(const std::string& text);
    bool layer(int32 type, int32 parameterId, const char8* function, const char8* style, bool end);
    void writeName(const std::string& utf8Text);

    IBStreamer* output;
    int32 level = 0;
};

} // namespace Korvane::Qev
