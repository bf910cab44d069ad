#include "base/platform/components/fplugincomponent.h"

#include "base/core/values/cmdelegatingunknown.h"
#include "base/io/paths/fnpath.h"
#include "base/platform/components/fpluginwrapper.h"
#include "base/platform/modules/fmodule.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FPluginComponent, FComponentDescription)

//------------------------------------------------------------------------------------------------------
// Class records

namespace PluginClassRecords {

namespace {

// Copies a text field up to its zero, at most toSize - 1 characters and at most fromSize, each character
// taken as unsigned (an 8-bit character widens to the code of the same value); the rest of the field is
// zero-filled.
template <typename To, typename From> void copyBounded(To* to, int32 toSize, const From* from, int32 fromSize) {
    int32 i = 0;
    for (; from && i < toSize - 1 && i < fromSize && from[i]; ++i)
        to[i] = static_cast<To>(static_cast<std::make_unsigned_t<From>>(from[i]));
    for (; i < toSize; ++i)
        to[i] = 0;
}

} // namespace

void copyWide(char16* to, const char16* from, int32 size) {
    copyBounded(to, size, from, size);
}

void copy8(char8* to, const char8* from, int32 size) {
    copyBounded(to, size, from, size);
}

namespace {

// The fields every class record has: identifier, cardinality, category and name; the rest zero.
template <class Info> void toWideCommon(const Info& from, PluginClassInfoWide& to) {
    std::memset(&to, 0, sizeof(to));
    std::memcpy(to.cid, from.cid, sizeof(TUID));
    to.cardinality = from.cardinality;
    copyBounded(to.category, PluginClassInfoWide::kCategorySize, from.category, Info::kCategorySize);
    copyBounded(to.name, PluginClassInfoWide::kNameSize, from.name, Info::kNameSize);
}

} // namespace

void toWide(const PluginClassInfo2& from, PluginClassInfoWide& to) {
    toWideCommon(from, to);
    to.classFlags = from.classFlags;
    copyBounded(to.subCategories, PluginClassInfoWide::kSubCategoriesSize, from.subCategories,
                PluginClassInfo2::kSubCategoriesSize);
    copyBounded(to.vendor, PluginClassInfoWide::kVendorSize, from.vendor, PluginClassInfo2::kVendorSize);
    copyBounded(to.version, PluginClassInfoWide::kVersionSize, from.version, PluginClassInfo2::kVersionSize);
    copyBounded(to.kitVersion, PluginClassInfoWide::kVersionSize, from.kitVersion, PluginClassInfo2::kVersionSize);
}

void toWide(const PluginClassInfo& from, PluginClassInfoWide& to) {
    toWideCommon(from, to);
}

bool read(IPluginFactory* factory, IPluginFactory2* factory2, IPluginFactory3* factory3, int32 index,
          PluginClassInfoWide& info) {
    std::memset(&info, 0, sizeof(info));
    if (factory3) {
        if (factory3->getClassInfoWide(index, &info) != kResultOk) return false;
        // Whatever the factory wrote, every text ends inside its field.
        info.category[PluginClassInfoWide::kCategorySize - 1] = 0;
        info.subCategories[PluginClassInfoWide::kSubCategoriesSize - 1] = 0;
        info.name[PluginClassInfoWide::kNameSize - 1] = 0;
        info.vendor[PluginClassInfoWide::kVendorSize - 1] = 0;
        info.version[PluginClassInfoWide::kVersionSize - 1] = 0;
        info.kitVersion[PluginClassInfoWide::kVersionSize - 1] = 0;
        return true;
    }
    if (factory2) {
        PluginClassInfo2 info2{};
        if (factory2->getClassInfo2(index, &info2) != kResultOk) return false;
        toWide(info2, info);
        return true;
    }
    if (!factory) return false;
    PluginClassInfo info1{};
    if (factory->getClassInfo(index, &info1) != kResultOk) return false;
    toWide(info1, info);
    return true;
}

} // namespace PluginClassRecords

//------------------------------------------------------------------------------------------------------
// The holder that keeps the module in use

namespace {

// One per holder: adds a use of the module when the holder is made, gives it back (and goes) when the
// holder goes. Keeps the module object alive meanwhile.
class ModuleUse final : public IWrapperObserver {
public:
    explicit ModuleUse(FModule* module) : module(module) { module->addRef(); }
    void addUse(CmDelegatingUnknown*) override { module->addUse(); }
    void releaseUse(CmDelegatingUnknown*) override {
        module->releaseUse();
        module->release();
        delete this;
    }

private:
    ~ModuleUse() = default;
    FModule* module;
};

const char8* text8Of(const String& text) {
    const char8* answer = text.text8();
    return answer ? answer : "";
}

String narrowed(const char16* text) {
    String result(text ? text : u"");
    result.toMultiByte(0);
    return result;
}

} // namespace

FObject* makeModuleHolder(FUnknown* object, FModule* module) {
    if (!object) return nullptr;
    if (!module) return new (std::nothrow) CmDelegatingUnknown(object, nullptr);
    auto* use = new (std::nothrow) ModuleUse(module);
    if (!use) return nullptr;
    auto* holder = new (std::nothrow) CmDelegatingUnknown(object, use);
    if (!holder) use->releaseUse(nullptr);
    return holder;
}

//------------------------------------------------------------------------------------------------------
// FPluginComponent

FPluginComponent::FPluginComponent(FModule* module, const PluginClassInfoWide& info, const char16* pathText)
    : module(module) {
    cardinality = info.cardinality == 1 ? 1 : kAnyNumber;
    char16 wideName[PluginClassInfoWide::kNameSize];
    PluginClassRecords::copyWide(wideName, info.name, PluginClassInfoWide::kNameSize);
    name = narrowed(wideName);
    char8 categoryText[PluginClassInfoWide::kCategorySize];
    PluginClassRecords::copy8(categoryText, info.category, PluginClassInfoWide::kCategorySize);
    category.assign8(categoryText);
    classID = FUID(info.cid);
    classFlags = info.classFlags;
    char8 subText[PluginClassInfoWide::kSubCategoriesSize];
    PluginClassRecords::copy8(subText, info.subCategories, PluginClassInfoWide::kSubCategoriesSize);
    subCategories.assign8(subText);
    char16 wide[PluginClassInfoWide::kVendorSize];
    PluginClassRecords::copyWide(wide, info.vendor, PluginClassInfoWide::kVendorSize);
    vendorText = narrowed(wide);
    PluginClassRecords::copyWide(wide, info.version, PluginClassInfoWide::kVersionSize);
    version = String(static_cast<const char16*>(wide));
    PluginClassRecords::copyWide(wide, info.kitVersion, PluginClassInfoWide::kVersionSize);
    sdkVersion = String(static_cast<const char16*>(wide));

    if (module) {
        const PluginFactoryInfo& factoryInfo = module->getFactoryInfo();
        char8 text[PluginFactoryInfo::kURLSize];
        if (vendorText.length() == 0) {
            PluginClassRecords::copy8(text, factoryInfo.vendor, PluginFactoryInfo::kNameSize);
            vendorText.assign8(text);
        }
        if (vendorText.length() != 0) {
            PluginClassRecords::copy8(text, factoryInfo.url, PluginFactoryInfo::kURLSize);
            urlText.assign8(text);
            PluginClassRecords::copy8(text, factoryInfo.email, PluginFactoryInfo::kEmailSize);
            emailText.assign8(text);
        }
    }
    if (pathText && pathText[0]) path = new (std::nothrow) FNPath(ConstString(pathText), FPath::kFile);
}

FPluginComponent::FPluginComponent(const FPluginComponent& other)
    : FComponentDescription(other), module(other.module),
      path(other.path ? new (std::nothrow) FNPath(*other.path) : nullptr), vendorText(other.vendorText),
      urlText(other.urlText), emailText(other.emailText) {}

FPluginComponent::~FPluginComponent() {
    if (path) path->release();
}

const char8* FPluginComponent::getVendor() const {
    return text8Of(vendorText);
}

const char8* FPluginComponent::getUrl() const {
    return text8Of(urlText);
}

const char8* FPluginComponent::getEmail() const {
    return text8Of(emailText);
}

FPath* FPluginComponent::getPath() const {
    if (path) return path;
    return module ? module->getPath() : nullptr;
}

String FPluginComponent::getFileName() const {
    FPath* file = getPath();
    return file ? String(file->name()) : String();
}

FUnknown* FPluginComponent::makeObject() {
    if (!module) return nullptr;
    IPluginFactory* factory = module->getFactory(true);
    if (!factory) return nullptr;
    void* made = nullptr;
    if (factory->createInstance(classID.toTUID(), FUnknown::iid.toTUID(), &made) != kResultOk || !made) return nullptr;
    return static_cast<FUnknown*>(made);
}

FUnknown* FPluginComponent::createInstance(FUnknown* context) {
    FUnknown* object = makeObject();
    if (!object) return nullptr;
    FObject* holder = makeModuleHolder(object, module);
    object->release();
    if (!holder) return nullptr;

    bool matched = false;
    std::unique_ptr<CmIterator> iterator(FPluginWrapper::getWrappers().newIterator());
    while (CmObject* entry = iterator ? iterator->next() : nullptr) {
        auto* wrapper = static_cast<FPluginWrapper*>(entry);
        if (!wrapper->servesCategory(getCategory()) && !wrapper->servesObject(object)) continue;
        matched = true;
        FUnknown* wrapped = wrapper->createFunction ? wrapper->createFunction(holder, this, context) : nullptr;
        if (wrapped) {
            // The wrapper has taken over the holder's reference.
            active = true;
            return wrapped;
        }
    }
    if (matched) {
        holder->release();
        return nullptr;
    }
    active = true;
    return holder;
}

FUnknown* FPluginComponent::createObject(bool flag) {
    FUnknown* object = makeObject();
    if (!object) return nullptr;
    if (!flag) {
        module->addUse();
        instances.push_back(object);
        return object;
    }
    FObject* holder = makeModuleHolder(object, module);
    object->release();
    return holder;
}

bool FPluginComponent::releaseObject(FUnknown* object) {
    auto it = std::find(instances.begin(), instances.end(), object);
    if (it == instances.end()) return false;
    instances.erase(it);
    object->release();
    if (module) module->releaseUse();
    return true;
}

} // namespace Korvane
