// The interfaces by which documents of each kind are recognised and walked. A document answers the
// interfaces of its kinds through queryInterface; the queries below hand back the interface without a
// reference kept (the tree holds its documents).
#pragma once

#include "ombrix4/documents/objectdoc.h"

namespace Korvane {
class IBStream;
}

namespace Ombrix {

// Holds MIDI modules and buses (layers, programs, slots and the instance are module containers too).
class IModuleContainerDoc {
public:
    static constexpr FUID iid{0x16F1206E, 0x1BA74258, 0x8FAB7142, 0x45005741};
    virtual int32 getMidiModuleCount() = 0;
    virtual IObjectDoc* getMidiModule(int32 index) = 0;
    virtual int32 getBusCount() = 0;
    virtual IObjectDoc* getBus(int32 index) = 0;
    // Inserting answers the index the child now stands at, or -1.
    virtual int32 insertMidiModule(int32 index, IObjectDoc* module) = 0;
    virtual bool removeMidiModule(int32 index) = 0;
    virtual int32 insertBus(int32 index, IObjectDoc* bus) = 0;
    virtual bool removeBus(int32 index) = 0;

protected:
    ~IModuleContainerDoc() = default;
};

// The root of an instrument tree: its slots and its bank.
class IInstanceDoc {
public:
    static constexpr FUID iid{0xB25EA271, 0xE9A943B9, 0xA56CAF32, 0x2BD9E699};
    virtual int32 getSlotCount() = 0;
    virtual IObjectDoc* getSlot(int32 index) = 0;
    virtual IObjectDoc* getBank() = 0;

protected:
    ~IInstanceDoc() = default;
};

// A slot plays one program (or none).
class ISlotDoc {
public:
    static constexpr FUID iid{0x0B8DD24B, 0xF2A54364, 0x87DF81D0, 0x86D493BC};
    virtual IObjectDoc* getProgram() = 0;
    // True at once when it is already the slot's program.
    virtual bool setProgram(IObjectDoc* program) = 0;

protected:
    ~ISlotDoc() = default;
};

// The programs of an instance.
class IBankDoc {
public:
    static constexpr FUID iid{0x946003A2, 0x4FC449AE, 0xADA816B2, 0x63DAFF44};
    virtual int32 getProgramCount() = 0;
    virtual IObjectDoc* getProgram(int32 index) = 0;
    // Inserting answers the index the program now stands at, or -1; both changes are undoable.
    virtual int32 insertProgram(int32 index, IObjectDoc* program) = 0;
    virtual bool removeProgram(int32 index) = 0;

protected:
    ~IBankDoc() = default;
};

// A program (a program is a layer too): the slots that play it.
class IProgramDoc {
public:
    static constexpr FUID iid{0x66297D03, 0xF74B46DC, 0xB5E01F8D, 0x7EEE7774};
    virtual int32 getPlayingSlotCount() = 0;
    virtual IObjectDoc* getPlayingSlot(int32 index) = 0;

protected:
    ~IProgramDoc() = default;
};

// A bus and its inserts (effect modules).
class IBusDoc {
public:
    static constexpr FUID iid{0x08705745, 0x274D46A3, 0x89CB0CEE, 0xA8DEA8C0};
    virtual int32 getInsertCount() = 0;
    virtual IObjectDoc* getInsert(int32 index) = 0;
    virtual int32 insertInsert(int32 index, IObjectDoc* effect) = 0;
    virtual bool removeInsert(int32 index) = 0;

protected:
    ~IBusDoc() = default;
};

// An effect module (a bus insert).
class IEffectModuleDoc {
public:
    static constexpr FUID iid{0x1E8A8057, 0x217D4491, 0x949E08F9, 0x9D11C37B};

protected:
    ~IEffectModuleDoc() = default;
};

// A MIDI module.
class IMidiModuleDoc {
public:
    static constexpr FUID iid{0xE77AD0F3, 0x14E749EB, 0xB524E15C, 0x340B5AEA};

protected:
    ~IMidiModuleDoc() = default;
};

// Any module with a module class.
class IQevModuleDoc {
public:
    static constexpr FUID iid{0x22F52457, 0x87A14E74, 0xBF426E93, 0xB0436ABD};
    virtual FUID getModuleClassID() = 0;

protected:
    ~IQevModuleDoc() = default;
};

// A zone's modulation matrix: row places, each empty or holding a row.
class IModulationMatrixDoc {
public:
    static constexpr FUID iid{0xE170793D, 0xD22C4FA8, 0xB29B6212, 0x66FA9E92};
    virtual int32 getRowCount() = 0;
    // True when the place holds no row or the index is out of range.
    virtual bool isRowEmpty(int32 index) = 0;
    virtual IObjectDoc* getOrCreateRow(int32 index) = 0;

protected:
    ~IModulationMatrixDoc() = default;
};

// Layer and program documents are told around a renewal of their identifier, so that references to the
// previous identifier can follow.
class IUIDProvider {
public:
    static constexpr FUID iid{0x8E5F3A21, 0x47C94B0D, 0xA1D6E973, 0x2C58B04F};
    virtual const FUID& getPreviousUID() = 0;
    // Records the current identifier as the previous one.
    virtual void uidWillChange() = 0;
    // Makes references to the previous identifier refer to the current one.
    virtual void uidChanged() = 0;

protected:
    ~IUIDProvider() = default;
};

// One entry of a document's parameter list.
struct ParameterDefinition {
    uint32 id = 0;
    double defaultNormalized = 0.0;
    uint32 flags = 0;
};

// Parameter access of documents (results: 0 success, -1 when no parameter owner answers the id).
class IParameterProxy {
public:
    static constexpr FUID iid{0x5C3A9E12, 0x0F7B4D68, 0xB2E4A190, 0x6D8C3F27};
    virtual double getNormalized(uint32 id) = 0;
    virtual double normalizedToPlain(uint32 id, double value) = 0;
    virtual int32 setNormalized(uint32 id, double value) = 0;
    virtual int32 setPlain(uint32 id, double value) = 0;
    virtual double getPlain(uint32 id) = 0;
    // The parameter list: its length and the definition at an index (false outside the list).
    virtual int32 getParameterCount() = 0;
    virtual bool getParameterDefinition(int32 index, ParameterDefinition& definition) = 0;
    // Writes a data-valued parameter into the stream; 0 on success.
    virtual int32 writeDataParameter(uint32 id, Korvane::IBStream* stream) = 0;

protected:
    ~IParameterProxy() = default;
};

// Class identifiers of the concrete document classes (a query answers the object itself).
inline constexpr FUID kProgramDocClassID{0xC8CB3F48, 0x61DE45C1, 0x8943F1F0, 0xDCB5885A};
inline constexpr FUID kLayerDocClassID{0x453626CE, 0x983E43F7, 0xABB54856, 0x26C77734};
inline constexpr FUID kZoneDocClassID{0x53695993, 0x7AAD4896, 0xA9F62C59, 0xDAF0B1F1};

// The interface of the given identifier, without a reference kept; null for a null object or one that
// does not answer it.
inline void* queryDocInterface(Korvane::FUnknown* object, const FUID& id) {
    if (!object) return nullptr;
    void* result = nullptr;
    if (object->queryInterface(id.toTUID(), &result) != Korvane::kResultOk || !result) return nullptr;
    object->release();
    return result;
}
template <class I> I* queryDoc(Korvane::FUnknown* object) {
    return static_cast<I*>(queryDocInterface(object, I::iid));
}

inline IObjectDoc* queryIObjectDoc(Korvane::FUnknown* object) {
    return queryDoc<IObjectDoc>(object);
}
inline IInstanceDoc* queryIInstanceDoc(Korvane::FUnknown* object) {
    return queryDoc<IInstanceDoc>(object);
}
inline IBankDoc* queryIBankDoc(Korvane::FUnknown* object) {
    return queryDoc<IBankDoc>(object);
}
inline ISlotDoc* queryISlotDoc(Korvane::FUnknown* object) {
    return queryDoc<ISlotDoc>(object);
}
inline IProgramDoc* queryIProgramDoc(Korvane::FUnknown* object) {
    return queryDoc<IProgramDoc>(object);
}
inline ILayerDoc* queryILayerDoc(Korvane::FUnknown* object) {
    return queryDoc<ILayerDoc>(object);
}
inline IZoneDoc* queryIZoneDoc(Korvane::FUnknown* object) {
    return queryDoc<IZoneDoc>(object);
}
inline IModulationMatrixDoc* queryIModulationMatrixDoc(Korvane::FUnknown* object) {
    return queryDoc<IModulationMatrixDoc>(object);
}
inline IBusDoc* queryIBusDoc(Korvane::FUnknown* object) {
    return queryDoc<IBusDoc>(object);
}
inline IModuleContainerDoc* queryIModuleContainerDoc(Korvane::FUnknown* object) {
    return queryDoc<IModuleContainerDoc>(object);
}
inline IEffectModuleDoc* queryIEffectModuleDoc(Korvane::FUnknown* object) {
    return queryDoc<IEffectModuleDoc>(object);
}
inline IMidiModuleDoc* queryIMidiModuleDoc(Korvane::FUnknown* object) {
    return queryDoc<IMidiModuleDoc>(object);
}
inline IQevModuleDoc* queryIQevModuleDoc(Korvane::FUnknown* object) {
    return queryDoc<IQevModuleDoc>(object);
}
// The concrete class objects (null for other classes).
inline void* queryProgramDoc(Korvane::FUnknown* object) {
    return queryDocInterface(object, kProgramDocClassID);
}
inline void* queryLayerDoc(Korvane::FUnknown* object) {
    return queryDocInterface(object, kLayerDocClassID);
}
inline void* queryZoneDoc(Korvane::FUnknown* object) {
    return queryDocInterface(object, kZoneDocClassID);
}

} // namespace Ombrix

namespace Ombrix {

// The consistency checks of each document kind, installed by the plug-in controller; a missing check
// finds nothing to mend. Each answers true when the document is (or was made) consistent.
struct DocumentChecks {
    bool (*instance)(IObjectDoc* instance, bool repair, int32 option) = nullptr;
    bool (*layer)(IObjectDoc* instance, IObjectDoc* layer, bool repair, int32 option) = nullptr;
    bool (*zone)(IObjectDoc* zone, bool repair) = nullptr;
    bool (*bus)(IObjectDoc* instance, IObjectDoc* bus, bool repair) = nullptr;
};
void setDocumentChecks(const DocumentChecks& checks);

// Checks (and with repair mends) a document of any kind; owner is a document of the same instance.
bool fixObjectDoc(IObjectDoc* document, IObjectDoc* owner, bool repair, int32 option);

} // namespace Ombrix
