#include "base/ui/skin/skindescriptionreader.h"

#include "base/core/collections/cmcontainer.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/parser/fxmlattribute.h"
#include "base/ui/skin/skinloadcontext.h"

#include <cstring>
#include <string>

namespace Korvane {

namespace {

const char8* const kTagTable[SkinElement::kKindCount] = {"unknown",
                                                         "comment",
                                                         "skin",
                                                         "header",
                                                         "info",
                                                         "include",
                                                         "resources",
                                                         "res",
                                                         "bitmap",
                                                         "filmstrip",
                                                         "dbitmap",
                                                         "bitmapcollection",
                                                         "propertycollection",
                                                         "section",
                                                         "cursor",
                                                         "animation",
                                                         "fontres",
                                                         "bitmapfont",
                                                         "shape",
                                                         "area",
                                                         "preset",
                                                         "scheme",
                                                         "color",
                                                         "size",
                                                         "brush",
                                                         "pen",
                                                         "surface",
                                                         "translations",
                                                         "scripts",
                                                         "script",
                                                         "definitions",
                                                         "define",
                                                         "customsettings",
                                                         "customitem",
                                                         "templates",
                                                         "frame",
                                                         "row",
                                                         "col",
                                                         "font",
                                                         "variant",
                                                         "controller",
                                                         "separated",
                                                         "property",
                                                         "for",
                                                         "set",
                                                         "mutable",
                                                         "view",
                                                         "template",
                                                         "control",
                                                         "align",
                                                         "alternative",
                                                         "button",
                                                         "helpbutton",
                                                         "switch",
                                                         "checkbox",
                                                         "radiobutton",
                                                         "radiogroup",
                                                         "scrollbar",
                                                         "slider",
                                                         "rangeslider",
                                                         "knob",
                                                         "ringknob",
                                                         "text",
                                                         "edit",
                                                         "valuebox",
                                                         "rationalbox",
                                                         "updownbox",
                                                         "optmenu",
                                                         "opttoggle",
                                                         "bitmaptext",
                                                         "image",
                                                         "label",
                                                         "textview",
                                                         "expandable",
                                                         "rowcol",
                                                         "rack",
                                                         "bitmapscale",
                                                         "bitmapdisplay",
                                                         "decor",
                                                         "multipane",
                                                         "listbox",
                                                         "progressbar",
                                                         "bitmapradiobutton",
                                                         "graphics",
                                                         "a",
                                                         "customview",
                                                         "scrolldisplay",
                                                         "texteditor",
                                                         "pathselector",
                                                         "scrollview",
                                                         "matrix",
                                                         "columns",
                                                         "column",
                                                         "extensible",
                                                         "sizehandle",
                                                         "hoverpad",
                                                         "dependentcontentview",
                                                         "popupoverlaygadget",
                                                         "keycommandmemo",
                                                         "texture",
                                                         "render",
                                                         "dragpad",
                                                         "bitmaptextswitch",
                                                         "windowcomposer",
                                                         "windowcomposerview",
                                                         "exchangeable",
                                                         "taglist",
                                                         "item",
                                                         "valuedefine",
                                                         "viewlist",
                                                         "tabcluster"};

// Kinds named by the section rules.
enum : int32 {
    kInfo = 4,
    kInclude = 5,
    kBitmap = 8,
    kFilmstrip = 9,
    kDBitmap = 10,
    kBitmapCollection = 11,
    kPropertyCollection = 12,
    kSectionTag = 13,
    kCursor = 14,
    kAnimation = 15,
    kBitmapFont = 17,
    kPreset = 20,
    kColor = 22,
    kSize = 23,
    kSurface = 26,
    kTranslations = 27,
    kDefine = 31,
    kCustomItem = 33,
    kFont = 38,
    kProperty = 42,
    kWindowComposer = 103,
    kTagList = 106,
    kItem = 107,
    kFirstViewKind = 36,
};

// What a section does with an element.
enum class Action {
    Reject,
    Variant,
    SectionElement, // not added; its content is read in the section it sets
    Header,
    Resources,
    Scheme,
    Templates,
    Scripts,
    Definitions,
    Parent,            // to the parent when there is one
    ParentOrResources, // to the parent, else to the resources
    CustomItem,        // to the parent when that is a "customsettings" element
    ResourcesIfMasked, // top-level resource containers: to the resources when that section is wanted
    TemplatesIfMasked, // top-level templates: to the templates when that section is wanted
};

struct Rule {
    Action action;
    int32 section; // section in force for the content
};

Rule findRule(int32 section, int32 kind) {
    using S = SkinDescriptionReader;
    switch (section) {
    case S::kTopSection:
        switch (kind) {
        case SkinElement::kSkin:
        case SkinElement::kTemplates:
            return {Action::SectionElement, S::kTopSection};
        case SkinElement::kHeader:
            return {Action::SectionElement, S::kHeaderSection};
        case SkinElement::kResources:
            return {Action::SectionElement, S::kResourcesSection};
        case SkinElement::kScheme:
            return {Action::SectionElement, S::kSchemeSection};
        case SkinElement::kScripts:
            return {Action::SectionElement, S::kScriptsSection};
        case SkinElement::kDefinitions:
            return {Action::SectionElement, S::kDefinitionsSection};
        case SkinElement::kCustomSettings:
        case kWindowComposer:
        case kTagList:
            return {Action::ResourcesIfMasked, S::kResourcesSection};
        case SkinElement::kTemplate:
            return {Action::TemplatesIfMasked, S::kTemplateSection};
        case SkinElement::kVariant:
            return {Action::Variant, section};
        default:
            break;
        }
        break;
    case S::kHeaderSection:
        switch (kind) {
        case kInfo:
        case kInclude:
        case kBitmap:
        case kTranslations:
            return {Action::Header, section};
        default:
            break;
        }
        break;
    case S::kResourcesSection:
        switch (kind) {
        case kBitmap:
        case kFilmstrip:
        case kDBitmap:
        case kSectionTag:
            return {Action::ParentOrResources, section};
        case kBitmapCollection:
        case kPropertyCollection:
        case kCursor:
        case kAnimation:
        case kBitmapFont:
        case kPreset:
        case kSurface:
        case SkinElement::kCustomSettings:
        case kTagList:
            return {Action::Resources, section};
        case kProperty:
        case kItem:
            return {Action::Parent, section};
        case kCustomItem:
            return {Action::CustomItem, section};
        case SkinElement::kVariant:
            return {Action::Variant, section};
        default:
            break;
        }
        break;
    case S::kSchemeSection:
        switch (kind) {
        case kCursor:
        case kColor:
        case kSize:
        case kFont:
            return {Action::Scheme, section};
        case SkinElement::kVariant:
            return {Action::Variant, section};
        default:
            break;
        }
        break;
    case S::kTemplateSection:
        if (kind >= kFirstViewKind) return {Action::Parent, section};
        break;
    case S::kAnySection:
        return {Action::Parent, section};
    case S::kScriptsSection:
        if (kind == SkinElement::kScript) return {Action::Scripts, section};
        break;
    case S::kDefinitionsSection:
        switch (kind) {
        case kDefine:
            return {Action::Definitions, section};
        case SkinElement::kVariant:
            return {Action::Variant, section};
        default:
            break;
        }
        break;
    default:
        break;
    }
    return {Action::Reject, section};
}

FStream* newBlockStream(const void* block, int32 length) {
    if (!block || length <= 0) return nullptr;
    // Only read from; the stream never writes to or frees the block.
    return new FMemoryStream(const_cast<void*>(block), length);
}

} // namespace

SkinDescriptionReader::SkinDescriptionReader(FStream* stream, const UIDescription* base)
    : FXmlParser(stream, true), description(new UIDescription) {
    if (base) description->takeOver(base);
    if (getSkinOptions() & kSkinKeepComments) setFlags(getFlags() | kReportComments);
}

SkinDescriptionReader::SkinDescriptionReader(const void* block, int32 length)
    : SkinDescriptionReader(newBlockStream(block, length)) {
    // The parser holds its own reference; drop the one of creation.
    if (FStream* stream = getStream()) stream->release();
}

SkinDescriptionReader::~SkinDescriptionReader() = default;

UIDescription* SkinDescriptionReader::takeDescription(bool finish) {
    if (finish && description) description->finish();
    pendingComment = nullptr;
    return description.release();
}

int32 SkinDescriptionReader::findTag(const char8* name) {
    if (!name) return -1;
    for (int32 kind = 0; kind < SkinElement::kKindCount; kind++)
        if (std::strcmp(kTagTable[kind], name) == 0) return kind;
    return -1;
}

const char8* SkinDescriptionReader::getTagName(int32 kind) {
    return kind >= 0 && kind < SkinElement::kKindCount ? kTagTable[kind] : nullptr;
}

bool SkinDescriptionReader::parseSkipped(void* userData) {
    const bool before = skipping;
    skipping = true;
    parse(userData);
    skipping = before;
    return true;
}

bool SkinDescriptionReader::startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) {
    if (!isEmpty && getDepth() > kMaxNesting) {
        setErrorCode(kMalformed);
        return false;
    }
    if (skipping) return isEmpty ? true : parse(userData);
    if (!description) {
        // Taken while reading: nothing to file elements into.
        setErrorCode(kUnexpectedTagHandler);
        return false;
    }

    const int32 kind = findTag(name);
    std::unique_ptr<SkinElement> element(kind >= 0 ? SkinElement::create(kind) : nullptr);
    if (element) {
        if (CmIterator* it = attributes.newIterator()) {
            while (CmObject* object = it->next()) {
                auto* attribute = static_cast<FXmlAttribute*>(object);
                element->setAttribute(attribute->getName(), attribute->getValue());
            }
            delete it;
        }
    }
    if (!element || (skinValidityCheck() && !element->isValid())) {
        element.reset();
        return isEmpty ? true : parseSkipped(userData);
    }

    const Rule rule = findRule(currentSection, kind);
    if (rule.action == Action::Reject) {
        setErrorCode(kUnexpectedTagHandler);
        return false;
    }

    if (rule.action == Action::Variant) {
        // The variant itself is not kept: its content is read in the current section, or passed over
        // when the context's condition test refuses it.
        const char8* value = element->getAttribute("condition");
        const std::string condition = value ? value : "";
        element.reset();
        if (isEmpty) return true;
        auto* context = static_cast<const SkinLoadContext*>(userData);
        skipping = context && !context->testCondition(condition.c_str());
        const bool result = parse(userData);
        skipping = false;
        return result;
    }

    // Files the element; owned keeps an element that does not enter the description.
    std::unique_ptr<SkinElement> owned;
    SkinElement* target = element.get();
    bool isSectionElement = false;
    switch (rule.action) {
    case Action::SectionElement:
        isSectionElement = true;
        owned = std::move(element);
        break;
    case Action::Header:
        description->addHeaderItem(element.release());
        break;
    case Action::Resources:
        description->addResource(element.release());
        break;
    case Action::Scheme:
        description->addSchemeItem(element.release());
        break;
    case Action::Templates:
        description->addTemplate(element.release());
        break;
    case Action::Scripts:
        description->addScript(element.release());
        break;
    case Action::Definitions:
        description->addDefinition(element.release());
        break;
    case Action::Parent:
        if (currentParent)
            currentParent->addChild(element.release());
        else
            owned = std::move(element);
        break;
    case Action::ParentOrResources:
        if (currentParent)
            currentParent->addChild(element.release());
        else
            description->addResource(element.release());
        break;
    case Action::CustomItem:
        if (currentParent && currentParent->getKind() == SkinElement::kCustomSettings)
            currentParent->addChild(element.release());
        else
            owned = std::move(element);
        break;
    case Action::ResourcesIfMasked:
        if (sectionMask & kResourcesSection)
            description->addResource(element.release());
        else
            owned = std::move(element);
        break;
    case Action::TemplatesIfMasked:
        if (sectionMask & kTemplateSection)
            description->addTemplate(element.release());
        else
            owned = std::move(element);
        break;
    default:
        break;
    }
    if (isEmpty) return true;
    return readContent(target, isSectionElement, rule.section, userData);
}

bool SkinDescriptionReader::readContent(SkinElement* element, bool isSectionElement, int32 newSection, void* userData) {
    const int32 savedSection = currentSection;
    SkinElement* savedParent = currentParent;
    currentSection = newSection;
    bool result;
    if (newSection == kTopSection || (sectionMask & newSection) != 0) {
        currentParent = isSectionElement ? nullptr : element;
        result = parse(userData);
    } else {
        result = parseSkipped(userData);
    }
    currentSection = savedSection;
    currentParent = savedParent;
    return result;
}

bool SkinDescriptionReader::endElement(const char8*, void*) {
    if (skipping || !description) return true;
    if (currentSection == kSchemeSection) {
        SkinSchemeRegistry* registry = SkinSchemeRegistry::instance();
        if (description->hasScheme() && registry) registry->registerScheme(description->getScheme());
    } else if (currentSection == kHeaderSection) {
        description->processHeader();
    }
    return true;
}

void SkinDescriptionReader::characters(const char8* text, int32 length, void*) {
    if (skipping || !currentParent || currentParent->getKind() != SkinElement::kScript) return;
    if (!text || length <= 0) return;
    textOutput.resize(static_cast<size_t>(length) + 1);
    int32 outLength = normalizeXmlText(textOptions, text, length, textOutput.data(), (getFlags() & kMacEntities) != 0);
    if (outLength > 0) currentParent->appendText(textOutput.data(), outLength);
}

void SkinDescriptionReader::comment(const char8* text, void*, bool isLast) {
    if (skipping || !description) return;
    if (pendingComment) {
        pendingComment->append(text);
    } else {
        pendingComment = new SkinCommentElement(text);
        if (currentParent)
            currentParent->addChild(pendingComment);
        else if (currentSection == kResourcesSection)
            description->addResource(pendingComment);
        else if (currentSection == kSchemeSection)
            description->addSchemeItem(pendingComment);
        else
            description->getRoot()->addChild(pendingComment);
    }
    if (isLast) pendingComment = nullptr;
}

} // namespace Korvane
