// Documents of the instrument's edit tree: observable, counted objects with an identity that survives
// saving and loading, a name, free-form text attributes, a parent link and the object context of their
// tree. Every public mutator is undoable: with an action processor in the tree it runs as an executor,
// without one it changes the document directly.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/funknown.h"
#include "base/core/thread/flock.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Korvane {
class FAttributes;
}

namespace Ombrix {

using Korvane::char16;
using Korvane::char8;
using Korvane::FUID;
using Korvane::int32;
using Korvane::int64;
using Korvane::tresult;
using Korvane::uint16;
using Korvane::uint32;
using Korvane::uint64;

class DataContainer;
class ObservedSubject;
class IObjectContext;
class ActionProcessor;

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
    // The count of one observer (0 when it is not registered).
    int32 observerCountOf(Observer* observer);

private:
    Korvane::FLock lock{"FLock"};
    std::vector<std::pair<Observer*, int32>> observers;
};

// Makes target hold a reference to source (or null): the new reference is taken before the one target
// held is released, so assigning the held object again keeps it alive.
template <class T> void assignReference(T*& target, T* source) {
    if (source) source->addRef();
    T* previous = target;
    target = source;
    if (previous) previous->release();
}

// Sent to the observers of a subject that is going away (type 22).
class DeletedObservedSubjectEvent : public SubjectEvent {
public:
    int32 getType() const override { return 22; }
};

class ILayerDoc;
class IZoneDoc;

// The interface every document is reached through. Results are truth values unless said otherwise.
class IObjectDoc : public virtual Korvane::FUnknown {
public:
    static constexpr FUID iid{0x4A21DAD1, 0x7FDE4A08, 0x8E0C7439, 0x0DDEC91B};

    virtual IObjectDoc* getParent() = 0;
    virtual bool setParent(IObjectDoc* parent) = 0;
    // The topmost ancestor (the document itself when it has no parent).
    virtual IObjectDoc* getRoot() = 0;
    virtual const FUID& getUID() = 0;
    virtual const std::u16string& getName() = 0;
    // The name as 8-bit (Windows-1252) text.
    virtual std::string getName8() = 0;
    virtual bool setName(const std::u16string& name) = 0;
    // Copies this document into another (or into a new one when null); see ObjectDoc::clone.
    virtual IObjectDoc* clone(IObjectDoc* into) = 0;
    virtual bool equals(IObjectDoc* other) = 0;
    virtual bool storeAttributes(Korvane::FAttributes& attributes) = 0;
    virtual bool restoreAttributes(Korvane::FAttributes& attributes) = 0;
    virtual bool setContext(IObjectContext* context) = 0;
    // The document's own context, or (inherit) the nearest ancestor's.
    virtual IObjectContext* getContext(bool inherit) = 0;
    // Called on every document whose effective context changed.
    virtual bool contextChanged() = 0;
    virtual int32 getChildCount() = 0;
    virtual IObjectDoc* getChild(int32 index) = 0;
    // The facet through which the document watches its children; null when it watches none.
    virtual Observer* getObserver() = 0;
    virtual bool setAttribute(const char8* name, const std::u16string& value) = 0;
    virtual bool removeAttribute(const char8* name) = 0;
    // The value, or null when there is no such attribute.
    virtual const char16* getAttribute(const char8* name) = 0;
    virtual int32 getAttributeCount() = 0;
    virtual bool removeAttributes() = 0;

protected:
    ~IObjectDoc() = default;
};

// The base of every document.
class ObjectDoc : public ObservedSubject, public virtual Korvane::FUnknown, public virtual IObjectDoc {
public:
    // A query for this identifier answers the object itself.
    static constexpr FUID iid{0x7B99F01A, 0x21FA4CA6, 0xBF515414, 0xEC43E6C7};

    using AttributeMap = std::map<std::string, std::u16string>;

    ObjectDoc();

    // Answers FUnknown, IObjectDoc (the interface part), ObjectDoc (the object) and the zone and layer
    // interfaces the document has.
    tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    // The release that drops the count to 0 removes the children, tells the observers and deletes.
    uint32 release() override;
    ~ObjectDoc() override;

    // The document's zone or layer interface, or null.
    virtual IZoneDoc* getZoneDoc() { return nullptr; }
    virtual ILayerDoc* getLayerDoc() { return nullptr; }

    // Own operations.
    virtual void removeAllChildren() {}
    virtual bool _setName(const std::u16string& text);

    // IObjectDoc
    IObjectDoc* getParent() override { return parent; }
    bool setParent(IObjectDoc* newParent) override;
    IObjectDoc* getRoot() override;
    const FUID& getUID() override { return uid; }
    const std::u16string& getName() override { return name; }
    std::string getName8() override;
    bool setName(const std::u16string& text) override;
    IObjectDoc* clone(IObjectDoc* into) override;
    bool equals(IObjectDoc* other) override;
    bool storeAttributes(Korvane::FAttributes& attributes) override;
    bool restoreAttributes(Korvane::FAttributes& attributes) override;
    bool setContext(IObjectContext* newContext) override;
    IObjectContext* getContext(bool inherit) override;
    bool contextChanged() override { return true; }
    int32 getChildCount() override { return 0; }
    IObjectDoc* getChild(int32) override { return nullptr; }
    Observer* getObserver() override { return nullptr; }
    bool setAttribute(const char8* attributeName, const std::u16string& value) override;
    bool removeAttribute(const char8* attributeName) override;
    const char16* getAttribute(const char8* attributeName) override;
    int32 getAttributeCount() override { return static_cast<int32>(attributes.size()); }
    bool removeAttributes() override;

    // Direct operations for executors and the path without an action processor.
    bool _setAttribute(const char8* attributeName, const std::u16string& value);
    bool _removeAttribute(const char8* attributeName);
    bool _removeAttributes();
    bool _setAttributes(const AttributeMap& map);
    const AttributeMap& getAttributes() const { return attributes; }
    // Gives the document a new random identifier (renewUIDs).
    void renewUID();
    // Sets the identifier directly (restoring).
    void setUID(const FUID& newUid) { uid = newUid; }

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
    // The parent of a document of the subtree changed (type 2).
    class AncestorChangedEvent : public SubjectEvent {
    public:
        explicit AncestorChangedEvent(ObjectDoc* document) : SubjectEvent(0x200000), doc(document) {}
        int32 getType() const override { return 2; }
        ObjectDoc* doc;
    };
    // The name changed (type 6).
    class NameChangedEvent : public SubjectEvent {
    public:
        NameChangedEvent() : SubjectEvent(0x400) {}
        int32 getType() const override { return 6; }
    };
    // An attribute changed (type 9).
    class AttributeChangedEvent : public SubjectEvent {
    public:
        explicit AttributeChangedEvent(std::string attributeName)
            : SubjectEvent(0x8000000), name(std::move(attributeName)) {}
        int32 getType() const override { return 9; }
        std::string name;
    };

private:
    // Copies name and attributes into the other document (used by clone).
    void copyInto(ObjectDoc& target) const;

    Korvane::AtomicCounter refCount{1};
    FUID uid;
    std::u16string name;
    IObjectDoc* parent = nullptr;
    IObjectContext* context = nullptr;
    AttributeMap attributes;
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
    static constexpr FUID iid{0x004C8FA9, 0xA8444D05, 0x84644F0F, 0xCAD1A854};

    virtual int32 getZoneCount() = 0;
    virtual ObjectDoc* getZone(int32 index) = 0;
    virtual int32 getLayerCount() = 0;
    virtual ObjectDoc* getLayer(int32 index) = 0;

    // The sub-layers under the names the tree operations use.
    int32 getSubLayerCount() { return getLayerCount(); }
    ObjectDoc* getSubLayer(int32 index) { return getLayer(index); }
    // Inserting answers the index the child now stands at, or -1; undoable through the tree's action
    // processor. Layers that cannot change refuse.
    virtual int32 insertSubLayer(int32, ObjectDoc*) { return -1; }
    virtual bool removeSubLayer(int32) { return false; }
    virtual int32 insertZone(int32, ObjectDoc*) { return -1; }
    virtual bool removeZone(int32) { return false; }

protected:
    ~ILayerDoc() = default;
};

// A zone: its parameters, addressed as unit x 65536 + identifier.
class IZoneDoc {
public:
    static constexpr FUID iid{0x9A31A174, 0xE62D441E, 0x806FFD31, 0x1B3FE230};

    virtual double getParamValue(uint32 id) = 0;
    // The parameter's data into the container; 0 on success.
    virtual int32 getParamData(uint32 id, DataContainer& data) = 0;
    // Whether the zone's kind has a sample oscillator.
    virtual bool hasSampleOscillator() = 0;
    // The zone's modulation matrix document, or null.
    virtual IObjectDoc* getModulationMatrix() { return nullptr; }

protected:
    ~IZoneDoc() = default;
};

inline IZoneDoc* queryIZoneDoc(ObjectDoc* document) {
    return document ? document->getZoneDoc() : nullptr;
}
inline ILayerDoc* queryILayerDoc(ObjectDoc* document) {
    return document ? document->getLayerDoc() : nullptr;
}

// The document object behind any interface pointer, or null (no reference kept).
ObjectDoc* queryObjectDocInterface(Korvane::FUnknown* object);

// A walker over a document tree.
class ObjectDocIterator {
public:
    virtual ~ObjectDocIterator() = default;
    // A document that ends the walk, or null.
    virtual IObjectDoc* descend(IObjectDoc* doc) = 0;
    // True to end the walk.
    virtual bool visit(IObjectDoc* doc) = 0;
    // The generic walk: visit (doc), then per child visit (child) and descend (child).
    IObjectDoc* walk(IObjectDoc* doc);
};

// Tells every document of a subtree that its context changed; does not enter documents with a context of
// their own.
class ContextChangedIterator : public ObjectDocIterator {
public:
    IObjectDoc* descend(IObjectDoc* doc) override;
    bool visit(IObjectDoc* doc) override;
    bool failed = false;
};

// Notifies the event to every document of the subtree, the document itself first.
void broadcastToSubtree(const SubjectEvent& event, IObjectDoc* doc);
// The first document below root (root included) with that identifier, or null.
IObjectDoc* findDocumentByUID(const FUID& uid, IObjectDoc* root);
// Gives new identifiers to root alone or to its whole subtree.
void renewUIDs(IObjectDoc* root, bool wholeSubtree);
// The action processor of the document's tree, or null.
ActionProcessor* actionProcessorOf(IObjectDoc* doc);

// The identifier as four 8-digit lower-case hexadecimal words joined by '-', stored under the name.
bool storeFuidAttribute(Korvane::FAttributes& attributes, const char8* name, const FUID& uid);
// Reads an identifier stored with or without the dashes; false (uid untouched) when missing or bad.
bool restoreFuidAttribute(Korvane::FAttributes& attributes, const char8* name, FUID& uid);
// The text form used by storeFuidAttribute.
std::string fuidToText(const FUID& uid);
bool fuidFromText(const char8* text, FUID& uid);

} // namespace Ombrix
