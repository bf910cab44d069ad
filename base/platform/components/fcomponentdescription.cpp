#include "base/platform/components/fcomponentdescription.h"

#include "base/core/values/cmdelegatingunknown.h"
#include "base/io/paths/fnpath.h"
#include "base/os/file/pathservices.h"

#include <cstring>

namespace Korvane {

namespace {

// The maker's details that a description answers unless it knows better.
constexpr const char8* kMakerName = "Korvane";
constexpr const char8* kMakerUrl = "https://www.korvane.example";
constexpr const char8* kMakerEmail = "info@korvane.example";

int32 sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

KR_IMPLEMENT_CMOBJECT(FComponentDescription, CmObject)
KR_IMPLEMENT_CMOBJECT(FCompiledInComponentDescription, FComponentDescription)

//------------------------------------------------------------------------------------------------------
// FComponentDescription

FComponentDescription::FComponentDescription(const char8* category, const char8* name, int32 cardinality,
                                             CreateFunction createFunction, const FUID& classID)
    : createFunction(createFunction), cardinality(cardinality), name(name ? name : ""),
      category(category ? category : ""), classID(classID) {}

FComponentDescription::FComponentDescription(const FComponentDescription& other)
    : CmObject(other), classFlags(other.classFlags), subCategories(other.subCategories), version(other.version),
      sdkVersion(other.sdkVersion), location(other.location), createFunction(other.createFunction),
      cardinality(other.cardinality), name(other.name), category(other.category), classID(other.classID),
      number(other.number), active(other.active) {}

FComponentDescription::~FComponentDescription() = default;

int32 FComponentDescription::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return CmObject::compare(other);
    const auto* description = static_cast<const FComponentDescription*>(other);
    const int byCategory = std::strcmp(getCategory(), description->getCategory());
    if (byCategory != 0) return sign(byCategory);
    return sign(std::strcmp(getName8(), description->getName8()));
}

String FComponentDescription::getName() const {
    String wide(name);
    wide.toWideString();
    return wide;
}

void FComponentDescription::setName(const char8* newName) {
    name.assign8(newName ? newName : "");
}

const char8* FComponentDescription::getName8() const {
    const char8* text = name.text8();
    return text ? text : "";
}

const char8* FComponentDescription::getCategory() const {
    const char8* text = category.text8();
    return text ? text : "";
}

const FUID& FComponentDescription::getClassID() const {
    return classID;
}

int32 FComponentDescription::getCardinality() const {
    return cardinality;
}

const char8* FComponentDescription::getVendor() const {
    return kMakerName;
}

const char8* FComponentDescription::getUrl() const {
    return kMakerUrl;
}

const char8* FComponentDescription::getEmail() const {
    return kMakerEmail;
}

// The file of the running module, made on first use; null when the system cannot tell it.
static FPath* runningModulePath() {
    static FNPath* path = [] {
        const std::string file = Os::modulePath();
        if (file.empty()) return static_cast<FNPath*>(nullptr);
        String text;
        text.assignFromUtf8(file.c_str());
        static FNPath made(text, FPath::kFile);
        return &made;
    }();
    return path;
}

String FComponentDescription::getFileName() const {
    FPath* path = runningModulePath();
    return path ? String(path->name()) : String();
}

FPath* FComponentDescription::getPath() const {
    return runningModulePath();
}

FUnknown* FComponentDescription::createInstance(FUnknown* context) {
    if (!createFunction) return nullptr;
    FUnknown* made = createFunction(context, this);
    if (made) active = true;
    return made;
}

FUnknown* FComponentDescription::createObject(bool /*flag*/) {
    return createInstance(nullptr);
}

//------------------------------------------------------------------------------------------------------
// FCompiledInComponentDescription

FCompiledInComponentDescription::FCompiledInComponentDescription(int32 cardinality, const char8* name,
                                                                 const char8* category, const FUID& classID,
                                                                 CompiledInCreateFunction function, void* userData)
    : FComponentDescription(category, name, cardinality, nullptr, classID), compiledInFunction(function),
      userData(userData) {}

FCompiledInComponentDescription::~FCompiledInComponentDescription() = default;

FUnknown* FCompiledInComponentDescription::createInstance(FUnknown* /*context*/) {
    if (!compiledInFunction) return nullptr;
    FUnknown* made = compiledInFunction(userData);
    if (!made) return nullptr;
    // The holder keeps its own reference; the object's first one goes.
    auto* holder = new (std::nothrow) CmDelegatingUnknown(made, nullptr);
    made->release();
    return holder ? static_cast<FObject*>(holder) : nullptr;
}

FUnknown* FCompiledInComponentDescription::createObject(bool flag) {
    if (!flag) return compiledInFunction ? compiledInFunction(userData) : nullptr;
    return createInstance(nullptr);
}

} // namespace Korvane
