#include "ombrix4/documents/objectdoc.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/text/fstring.h"
#include "ombrix4/documents/documentexecutors.h"
#include "ombrix4/documents/documentsearch.h"
#include "ombrix4/documents/objectcontext.h"

#include <algorithm>
#include <cstdio>

namespace Ombrix {

using namespace Korvane;

// --- ObservedSubject ---

ObservedSubject::~ObservedSubject() = default;

void ObservedSubject::addObserver(Observer* observer) {
    if (!observer) return;
    LockGuard guard(lock);
    for (auto& entry : observers)
        if (entry.first == observer) {
            ++entry.second;
            return;
        }
    observers.emplace_back(observer, 1);
}

void ObservedSubject::removeObserver(Observer* observer) {
    LockGuard guard(lock);
    auto found = std::find_if(observers.begin(), observers.end(),
                              [observer](const auto& entry) { return entry.first == observer; });
    if (found != observers.end() && --found->second <= 0) observers.erase(found);
}

void ObservedSubject::notify(const SubjectEvent& event) {
    std::vector<Observer*> told;
    {
        LockGuard guard(lock);
        for (const auto& entry : observers)
            told.push_back(entry.first);
    }
    for (Observer* observer : told)
        observer->onSubjectEvent(this, event);
}

int32 ObservedSubject::observerCount() {
    LockGuard guard(lock);
    return static_cast<int32>(observers.size());
}

int32 ObservedSubject::observerCountOf(Observer* observer) {
    LockGuard guard(lock);
    for (const auto& entry : observers)
        if (entry.first == observer) return entry.second;
    return 0;
}

// --- ObjectDoc ---

ObjectDoc::ObjectDoc() {
    uid.generate();
}

tresult ObjectDoc::queryInterface(const TUID queryIid, void** obj) {
    if (!obj) return kInvalidArgument;
    void* answer = nullptr;
    if (iidEqual(queryIid, FUnknown::iid.toTUID()))
        answer = static_cast<FUnknown*>(this);
    else if (iidEqual(queryIid, IObjectDoc::iid.toTUID()))
        answer = static_cast<IObjectDoc*>(this);
    else if (iidEqual(queryIid, ObjectDoc::iid.toTUID()))
        answer = this;
    else if (iidEqual(queryIid, ILayerDoc::iid.toTUID()))
        answer = getLayerDoc();
    else if (iidEqual(queryIid, IZoneDoc::iid.toTUID()))
        answer = getZoneDoc();
    *obj = answer;
    if (!answer) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 ObjectDoc::addRef() {
    return static_cast<uint32>(atomicAdd(refCount, 1));
}

uint32 ObjectDoc::release() {
    const int32 count = atomicAdd(refCount, -1);
    if (count == 0) {
        // References taken during the teardown cannot bring the count to 0 a second time.
        atomicAdd(refCount, -1000);
        removeAllChildren();
        notify(DeletedObservedSubjectEvent());
        delete this;
    }
    return static_cast<uint32>(count < 0 ? 0 : count);
}

ObjectDoc::~ObjectDoc() {
    if (context) context->release();
}

bool ObjectDoc::_setName(const std::u16string& text) {
    name = text;
    notify(NameChangedEvent());
    return true;
}

IObjectDoc* ObjectDoc::getRoot() {
    IObjectDoc* doc = this;
    while (IObjectDoc* up = doc->getParent())
        doc = up;
    return doc;
}

std::string ObjectDoc::getName8() {
    String text(name.c_str());
    const char8* narrow = text.text8();
    return narrow ? std::string(narrow) : std::string();
}

bool ObjectDoc::setName(const std::u16string& text) {
    if (text == name) return true;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _setName(text);
    return processor->perform(new ObjectSetNameExecutor(this, text));
}

bool ObjectDoc::setAttribute(const char8* attributeName, const std::u16string& value) {
    if (!attributeName) return false;
    auto found = attributes.find(attributeName);
    if (found != attributes.end() && found->second == value) return true;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _setAttribute(attributeName, value);
    return processor->perform(new ObjectSetAttributeExecutor(this, attributeName, value));
}

bool ObjectDoc::removeAttribute(const char8* attributeName) {
    if (!attributeName || attributes.find(attributeName) == attributes.end()) return false;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _removeAttribute(attributeName);
    return processor->perform(new ObjectRemoveAttributeExecutor(this, attributeName));
}

bool ObjectDoc::removeAttributes() {
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _removeAttributes();
    return processor->perform(new ObjectRemoveAttributesExecutor(this));
}

const char16* ObjectDoc::getAttribute(const char8* attributeName) {
    if (!attributeName) return nullptr;
    auto found = attributes.find(attributeName);
    return found == attributes.end() ? nullptr : found->second.c_str();
}

bool ObjectDoc::_setAttribute(const char8* attributeName, const std::u16string& value) {
    if (!attributeName) return false;
    attributes[attributeName] = value;
    notify(AttributeChangedEvent(attributeName));
    return true;
}

bool ObjectDoc::_removeAttribute(const char8* attributeName) {
    if (!attributeName) return false;
    auto found = attributes.find(attributeName);
    if (found == attributes.end()) return false;
    attributes.erase(found);
    notify(AttributeChangedEvent(attributeName));
    return true;
}

bool ObjectDoc::_removeAttributes() {
    while (!attributes.empty()) {
        std::string first = attributes.begin()->first;
        attributes.erase(attributes.begin());
        notify(AttributeChangedEvent(first));
    }
    return true;
}

bool ObjectDoc::_setAttributes(const AttributeMap& map) {
    _removeAttributes();
    attributes = map;
    for (const auto& entry : map)
        notify(AttributeChangedEvent(entry.first));
    return true;
}

void ObjectDoc::renewUID() {
    uid.generate();
}

bool ObjectDoc::setParent(IObjectDoc* newParent) {
    if (newParent == parent) return true;
    IObjectContext* before = getContext(true);
    if (parent)
        if (Observer* observer = parent->getObserver()) removeObserver(observer);
    parent = newParent;
    AncestorChangedEvent event(this);
    notify(event);
    broadcastToSubtree(event, this);
    if (getContext(true) != before) {
        ContextChangedIterator iterator;
        iterator.walk(this);
    }
    if (parent)
        if (Observer* observer = parent->getObserver()) addObserver(observer);
    return true;
}

bool ObjectDoc::setContext(IObjectContext* newContext) {
    if (newContext == context) return true;
    if (newContext) newContext->addRef();
    if (context) context->release();
    context = newContext;
    ContextChangedIterator iterator;
    iterator.walk(this);
    return !iterator.failed;
}

IObjectContext* ObjectDoc::getContext(bool inherit) {
    if (context) return context;
    if (!inherit || !parent) return nullptr;
    return parent->getContext(true);
}

void ObjectDoc::copyInto(ObjectDoc& target) const {
    target.name = name;
    target.attributes = attributes;
}

IObjectDoc* ObjectDoc::clone(IObjectDoc* into) {
    if (!into) {
        auto* copy = new ObjectDoc;
        copyInto(*copy);
        return copy;
    }
    if (ObjectDoc* target = queryObjectDocInterface(into)) copyInto(*target);
    return into;
}

bool ObjectDoc::equals(IObjectDoc* other) {
    ObjectDoc* doc = queryObjectDocInterface(other);
    if (!doc) return false;
    return doc->name == name && doc->attributes == attributes;
}

bool ObjectDoc::storeAttributes(FAttributes& attrs) {
    if (!storeFuidAttribute(attrs, "uid", uid)) return false;
    attrs.setString16("name", name.c_str());
    if (!attributes.empty()) {
        auto* list = new FAttributes;
        for (const auto& entry : attributes)
            list->setString16(entry.first.c_str(), entry.second.c_str());
        attrs.setObject("attributes", list, true);
    }
    return true;
}

bool ObjectDoc::restoreAttributes(FAttributes& attrs) {
    restoreFuidAttribute(attrs, "uid", uid);
    const char16* storedName = attrs.getString16("name");
    name = storedName ? storedName : u"";
    attributes.clear();
    if (FAttributes* list = attrs.getAttributes("attributes")) {
        const int32 count = list->countAttributes();
        for (int32 i = 0; i < count; ++i) {
            const char8* entryName = list->getAttributeName(i);
            if (!entryName) continue;
            const char16* value = list->getString16(entryName);
            attributes[entryName] = value ? value : u"";
        }
    }
    return true;
}

// --- Events ---

const SubjectEvent& ChildChangedEvent::unwrap(const SubjectEvent& event, ObjectDoc*& child) {
    if (event.getType() != 23) return event;
    const auto& changed = static_cast<const ChildChangedEvent&>(event);
    child = changed.child;
    return changed.event;
}

// --- Helpers ---

ObjectDoc* queryObjectDocInterface(FUnknown* object) {
    return static_cast<ObjectDoc*>(queryDocInterface(object, ObjectDoc::iid));
}

IObjectDoc* ObjectDocIterator::walk(IObjectDoc* doc) {
    if (!doc) return nullptr;
    if (visit(doc)) return doc;
    const int32 count = doc->getChildCount();
    for (int32 i = 0; i < count; ++i) {
        IObjectDoc* child = doc->getChild(i);
        if (!child) continue;
        if (visit(child)) return child;
        if (IObjectDoc* found = descend(child)) return found;
    }
    return nullptr;
}

IObjectDoc* ContextChangedIterator::descend(IObjectDoc* doc) {
    if (doc->getContext(false)) return nullptr;
    const int32 count = doc->getChildCount();
    for (int32 i = 0; i < count; ++i) {
        IObjectDoc* child = doc->getChild(i);
        if (!child) continue;
        visit(child);
        descend(child);
    }
    return nullptr;
}

bool ContextChangedIterator::visit(IObjectDoc* doc) {
    if (!doc->contextChanged()) failed = true;
    return false;
}

void broadcastToSubtree(const SubjectEvent& event, IObjectDoc* doc) {
    findObjectDoc(
        [&event](IObjectDoc* reached) {
            if (ObjectDoc* subject = queryObjectDocInterface(reached)) subject->notify(event);
            return false;
        },
        doc, kFindEverything);
}

IObjectDoc* findDocumentByUID(const FUID& uid, IObjectDoc* root) {
    return findObjectDoc([&uid](IObjectDoc* doc) { return doc->getUID() == uid; }, root, kFindEverything);
}

void renewUIDs(IObjectDoc* root, bool wholeSubtree) {
    findObjectDoc(
        [](IObjectDoc* doc) {
            ObjectDoc* object = queryObjectDocInterface(doc);
            if (!object) return false;
            IUIDProvider* provider = queryDoc<IUIDProvider>(doc);
            if (provider) provider->uidWillChange();
            object->renewUID();
            if (provider) provider->uidChanged();
            return false;
        },
        root, wholeSubtree ? kFindEverything : 0u);
}

ActionProcessor* actionProcessorOf(IObjectDoc* doc) {
    if (!doc) return nullptr;
    return getUndoContext(doc->getContext(true));
}

std::string fuidToText(const FUID& uid) {
    char text[40];
    std::snprintf(text, sizeof(text), "%08x-%08x-%08x-%08x", uid.getWord1(), uid.getWord2(), uid.getWord3(),
                  uid.getWord4());
    return text;
}

bool fuidFromText(const char8* text, FUID& uid) {
    if (!text) return false;
    uint32 words[4] = {};
    int32 digits = 0;
    for (const char8* c = text; *c; ++c) {
        if (*c == '-') continue;
        uint32 v;
        if (*c >= '0' && *c <= '9')
            v = static_cast<uint32>(*c - '0');
        else if (*c >= 'a' && *c <= 'f')
            v = static_cast<uint32>(*c - 'a' + 10);
        else if (*c >= 'A' && *c <= 'F')
            v = static_cast<uint32>(*c - 'A' + 10);
        else
            return false;
        if (digits >= 32) return false;
        words[digits / 8] = (words[digits / 8] << 4) | v;
        ++digits;
    }
    if (digits != 32) return false;
    uid.setWords(words[0], words[1], words[2], words[3]);
    return true;
}

bool storeFuidAttribute(FAttributes& attrs, const char8* attributeName, const FUID& uid) {
    const std::string text = fuidToText(uid);
    return attrs.setString8(attributeName, text.c_str());
}

bool restoreFuidAttribute(FAttributes& attrs, const char8* attributeName, FUID& uid) {
    const char8* text = attrs.getString8(attributeName);
    return text && fuidFromText(text, uid);
}

} // namespace Ombrix
