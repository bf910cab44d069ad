#include "base/core/messages/fmessage.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FMessage, CmObject)

namespace {

// A new, empty message; the class factory hands it out for both of the interface's identifiers.
FObject* newNamedMessage() {
    return new (std::nothrow) FMessage;
}

MetaClass namedMessageRecord(nullptr, &newNamedMessage, INamedMessage::iid.toTUID());
MetaClass namedMessageAlternateRecord(nullptr, &newNamedMessage, INamedMessage::iidAlternate.toTUID());

} // namespace

FMessage::FMessage() noexcept = default;

FMessage::FMessage(const char8* name) : name(name ? name : "") {}

FMessage::FMessage(const FMessage& other) : CmObject(other), name(other.name) {
    attributes.assign(other.attributes);
}

FMessage::~FMessage() = default;

tresult FMessage::queryInterface(const TUID queryIid, void** obj) {
    if (obj &&
        (iidEqual(queryIid, INamedMessage::iid.toTUID()) || iidEqual(queryIid, INamedMessage::iidAlternate.toTUID()))) {
        addRef();
        *obj = static_cast<INamedMessage*>(&namedMessage);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

bool FMessage::write(FObjectArchive& archive) {
    if (!name.writeToStreamer(archive)) return false;
    return attributes.write(archive);
}

bool FMessage::read(FObjectArchive& archive) {
    if (!name.readFromStreamer(archive) || !attributes.read(archive)) return false;
    // A value cut short by the end of the stream is not an error of its own: the stream tells.
    return archive.getArchiveStatus() != FObjectArchive::kErrorStreamFailed;
}

bool FMessage::hasName(const char8* text) const {
    return name.equals8(text ? text : "");
}

bool FMessage::setInt(const char8* attribute, int64 value) {
    return attributes.setInt(attribute, value);
}

bool FMessage::setFloat(const char8* attribute, double value) {
    return attributes.setFloat(attribute, value);
}

int64 FMessage::getInt(const char8* attribute) {
    FStringIDAttribute* entry = attributes.find(attribute);
    return entry ? entry->getInt() : 0;
}

double FMessage::getFloat(const char8* attribute) {
    FStringIDAttribute* entry = attributes.find(attribute);
    return entry ? entry->getFloat() : 0.0;
}

bool FMessage::setString(const char8* attribute, const char16* text) {
    return attributes.setString16(attribute, text, false);
}

bool FMessage::setString8(const char8* attribute, const char8* text) {
    return attributes.setString8(attribute, text, false);
}

const char16* FMessage::getString(const char8* attribute) {
    FStringIDAttribute* entry = attributes.find(attribute);
    return entry ? entry->getString16() : nullptr;
}

bool FMessage::setObject(const char8* attribute, CmObject* object, bool takeOver) {
    using List = FAttributeList<>;
    return attributes.setObject(attribute, object, takeOver ? List::kTakeOver : List::kPlain);
}

CmObject* FMessage::getObject(const char8* attribute) const {
    FStringIDAttribute* entry = attributes.find(attribute);
    return entry ? entry->resolveObject() : nullptr;
}

bool FMessage::setMember(const char8* attribute, void* pointer) {
    return attributes.setMember(attribute, pointer);
}

void* FMessage::getMember(const char8* attribute) const {
    FStringIDAttribute* entry = attributes.find(attribute);
    return entry ? entry->getMember() : nullptr;
}

bool FMessage::hasAttribute(const char8* attribute) const {
    return attributes.find(attribute) != nullptr;
}

bool FMessage::removeAttribute(const char8* attribute) {
    return attributes.remove(attribute);
}

//------------------------------------------------------------------------------------------------
// The INamedMessage part
//------------------------------------------------------------------------------------------------

namespace {

tresult doneIf(bool done) {
    return done ? kResultOk : kResultFalse;
}

} // namespace

bool FMessage::NamedMessage::isMessage(const char8* text) {
    return owner.hasName(text);
}

const char8* FMessage::NamedMessage::getMessageName() {
    return owner.name.text8();
}

tresult FMessage::NamedMessage::setMessageName(const char8* text) {
    owner.name.assign8(text ? text : "");
    return kResultOk;
}

tresult FMessage::NamedMessage::setInt(const char8* attribute, int64 value) {
    return doneIf(owner.attributes.setInt(attribute, value));
}

tresult FMessage::NamedMessage::getInt(const char8* attribute, int64& value) {
    FStringIDAttribute* entry = owner.attributes.find(attribute);
    value = entry ? entry->getInt() : 0;
    return doneIf(entry != nullptr);
}

tresult FMessage::NamedMessage::setFloat(const char8* attribute, double value) {
    return doneIf(owner.attributes.setFloat(attribute, value));
}

tresult FMessage::NamedMessage::getFloat(const char8* attribute, double& value) {
    FStringIDAttribute* entry = owner.attributes.find(attribute);
    value = entry ? entry->getFloat() : 0.0;
    return doneIf(entry != nullptr);
}

tresult FMessage::NamedMessage::setString8(const char8* attribute, const char8* text) {
    return doneIf(owner.attributes.setString8(attribute, text, false));
}

const char8* FMessage::NamedMessage::getString8(const char8* attribute) {
    FStringIDAttribute* entry = owner.attributes.find(attribute);
    return entry ? entry->getString8() : nullptr;
}

tresult FMessage::NamedMessage::setObject(const char8* attribute, FUnknown* object) {
    return doneIf(owner.attributes.setInterface(attribute, object, FAttributeList<>::kAddReference));
}

FUnknown* FMessage::NamedMessage::getObject(const char8* attribute) {
    FStringIDAttribute* entry = owner.attributes.find(attribute);
    if (!entry) return nullptr;
    if (FUnknown* object = entry->getInterface()) return object;
    return entry->getObject();
}

tresult FMessage::NamedMessage::setString16(const char8* attribute, const char16* text) {
    return doneIf(owner.attributes.setString16(attribute, text, false));
}

const char16* FMessage::NamedMessage::getString16(const char8* attribute) {
    return owner.getString(attribute);
}

tresult FMessage::NamedMessage::setString(const char8* attribute, const char16* text) {
    return setString16(attribute, text);
}

const char16* FMessage::NamedMessage::getString(const char8* attribute) {
    return getString16(attribute);
}

} // namespace Korvane
