// Documents of the instrument's edit tree as the preload side sees them: observable subjects that tell
// their observers about changes (children added and removed, parameters changed), layers that hold zones
// and sub-layers, and zones that answer their parameters.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/funknown.h"
#include "base/core/thread/flock.h"

#include <utility>
#include <vector>

namespace Ombrix {

using Korvane::int32;
using Korvane::uint16;
using Korvane::uint32;
using Korvane::uint64;

class DataContainer;
class ObservedSubject;

// A change of a document: a type code shared by all document events and a change-flag word.
class SubjectEvent {
public:
    explicit SubjectEvent(uint64 flags = 0) : changeFlags(flags) {}
    virtual ~SubjectEvent() = default;
    virtual int32 getType() const = 0;
    uint64 getChangeFlags() const { return changeFlags; }

private:
    uint64 changeFlags;
};

// Receives the events of the subjects it observes.
class Observer {
public:
    virtual void onSubjectEvent(ObservedSubject* subject, const SubjectEvent& event) = 0;

protected:
    ~Observer() = default;
};

// Tells its observers about its events. An observer added twice is counted and told once.
class ObservedSubject {
public:
    ObservedSubject() = default;
    virtual ~ObservedSubject();
    ObservedSubject(const ObservedSubject&) = delete;
    ObservedSubject& operator=(const ObservedSubject&) = delete;

    void addObserver(Observer* observer);
    // Lowers the observer's count; it is told nothing more once the count is 0.
    void removeObserver(Observer* observer);
    // Tells every observer, in the order they were added.
    void notify(const SubjectEvent& event);
    int32 observerCount();

private:
    Korvane::FLock lock{"FLock"};
    std::vector<std::pair<Observer*, int32>> observers;
};

class ILayerDoc;
class IZoneDoc;

// The base of every document: a counted, observable object.
class ObjectDoc : public ObservedSubject, public Korvane::FUnknown {
public:
    ObjectDoc() = default;

    Korvane::tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    ~ObjectDoc() override;

    // The document's zone or layer interface, or null.
    virtual IZoneDoc* getZoneDoc() { return nullptr; }
    virtual ILayerDoc* getLayerDoc() { return nullptr; }

    // A child document was added (type 3) or removed (type 4).
    class ChildAddedEvent : public SubjectEvent {
    public:
        explicit ChildAddedEvent(ObjectDoc* document) : child(document) {}
        int32 getType() const override { return 3; }
        ObjectDoc* child;
    };
    class ChildRemovedEvent : public SubjectEvent {
    public:
        explicit ChildRemovedEvent(ObjectDoc* document) : child(document) {}
        int32 getType() const override { return 4; }
        ObjectDoc* child;
    };
    // A parameter of the document changed (type 7): its identifier and unit.
    class ParamChangedEvent : public SubjectEvent {
    public:
        ParamChangedEvent(uint16 parameter, uint16 parameterUnit) : id(parameter), unit(parameterUnit) {}
        int32 getType() const override { return 7; }
        uint16 id;
        uint16 unit;
    };

private:
    Korvane::AtomicCounter refCount{1};
};

// The event of a descendant, passed on to the ancestors' observers (type 23).
class ChildChangedEvent : public SubjectEvent {
public:
    ChildChangedEvent(const SubjectEvent& carried, ObjectDoc* document) : event(carried), child(document) {}
    int32 getType() const override { return 23; }
    // The carried event and the document it came from; other events come back unchanged (child untouched).
    static const SubjectEvent& unwrap(const SubjectEvent& event, ObjectDoc*& child);

    const SubjectEvent& event;
    ObjectDoc* child;
};

// A layer (a program is a layer): its zones and its sub-layers.
class ILayerDoc {
public:
    virtual int32 getZoneCount() = 0;
    virtual ObjectDoc* getZone(int32 index) = 0;
    virtual int32 getLayerCount() = 0;
    virtual ObjectDoc* getLayer(int32 index) = 0;

protected:
    ~ILayerDoc() = default;
};

// A zone: its parameters, addressed as unit x 65536 + identifier.
class IZoneDoc {
public:
    virtual double getParamValue(uint32 id) = 0;
    // The parameter's data into the container; 0 on success.
    virtual int32 getParamData(uint32 id, DataContainer& data) = 0;
    // Whether the zone's kind has a sample oscillator.
    virtual bool hasSampleOscillator() = 0;

protected:
    ~IZoneDoc() = default;
};

inline IZoneDoc* queryIZoneDoc(ObjectDoc* document) {
    return document ? document->getZoneDoc() : nullptr;
}
inline ILayerDoc* queryILayerDoc(ObjectDoc* document) {
    return document ? document->getLayerDoc() : nullptr;
}

} // namespace Ombrix
