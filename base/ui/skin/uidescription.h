// The element tree of a skin: header, resources, scheme, templates, scripts and definitions, each a
// section element under the root that is made when its first item is added.
#pragma once

#include "base/ui/skin/skinelement.h"

namespace Korvane {

class UIDescription {
public:
    UIDescription();
    UIDescription(const UIDescription&) = delete;
    UIDescription& operator=(const UIDescription&) = delete;
    virtual ~UIDescription();

    // Takes over the settings of a base description (not owned; it must outlive this one).
    void takeOver(const UIDescription* base);
    const UIDescription* getBase() const { return base; }

    // Completes the description after reading.
    void finish();
    bool isFinished() const { return finished; }

    SkinElement* getRoot() const { return root.get(); }
    // Null until the first item of the section is added.
    SkinElement* getHeader() const { return header; }
    SkinElement* getResources() const { return resources; }
    SkinElement* getScheme() const { return scheme; }
    SkinElement* getTemplates() const { return templates; }
    SkinElement* getScripts() const { return scripts; }
    SkinElement* getDefinitions() const { return definitions; }

    // Each takes ownership of element.
    void addHeaderItem(SkinElement* element);
    void addResource(SkinElement* element);
    void addSchemeItem(SkinElement* element);
    void addTemplate(SkinElement* element);
    void addScript(SkinElement* element);
    void addDefinition(SkinElement* element);

    bool hasScheme() const { return scheme != nullptr; }

    // Called after the header section has been read.
    void processHeader();
    bool isHeaderProcessed() const { return headerProcessed; }

private:
    SkinElement* section(SkinElement*& slot, int32 kind);

    std::unique_ptr<SkinElement> root;
    const UIDescription* base = nullptr;
    SkinElement* header = nullptr;
    SkinElement* resources = nullptr;
    SkinElement* scheme = nullptr;
    SkinElement* templates = nullptr;
    SkinElement* scripts = nullptr;
    SkinElement* definitions = nullptr;
    bool finished = false;
    bool headerProcessed = false;
};

// Where the scheme of a read description is registered; none until the skin system installs one.
class SkinSchemeRegistry {
public:
    virtual ~SkinSchemeRegistry() = default;
    virtual void registerScheme(SkinElement* scheme) = 0;

    // The global registry, null when none is installed.
    static SkinSchemeRegistry* instance();
    static void setInstance(SkinSchemeRegistry* registry);
};

} // namespace Korvane
