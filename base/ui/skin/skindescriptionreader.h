// Reads a skin description document (bitmaps, colours, fonts, schemes, scripts, definitions and view
// templates) into a UIDescription. It lives beside the skin classes because it builds them; the
// tag parser it derives from is in base/io.
#pragma once

#include "base/io/xml/parser/fxmlparser.h"
#include "base/ui/skin/uidescription.h"

#include <memory>
#include <vector>

namespace Korvane {

class SkinDescriptionReader : public FXmlParser {
public:
    // Sections of a description; a section is also a bit of the section mask.
    enum Section : int32 {
        kTopSection = 0,
        kHeaderSection = 1,
        kResourcesSection = 2,
        kSchemeSection = 4,
        kTemplateSection = 8,
        kAnySection = 12,
        kScriptsSection = 16,
        kDefinitionsSection = 32,
    };

    static constexpr int32 kAllSections = 255;
    // Nesting deeper than this is refused as malformed, so hostile files cannot exhaust the stack.
    static constexpr int32 kMaxNesting = 1000;

    // base (optional) is the description whose settings the new one takes over.
    explicit SkinDescriptionReader(FStream* stream, const UIDescription* base = nullptr);
    // Reads a document held in memory; the block must outlive the reader.
    SkinDescriptionReader(const void* block, int32 length);
    ~SkinDescriptionReader() override;

    // Hands out the description (the caller owns it) and forgets it; null when already taken. With
    // finish set the description completes itself first.
    UIDescription* takeDescription(bool finish);
    // The description being built, null after takeDescription.
    UIDescription* getDescription() const { return description.get(); }

    // Sections whose bit is clear are read past without loading their content.
    void setSectionMask(int32 mask) { sectionMask = mask; }
    int32 getSectionMask() const { return sectionMask; }

    // userData of parse is a SkinLoadContext (or null: every variant is loaded).
    bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override;
    bool endElement(const char8* name, void* userData) override;
    void characters(const char8* text, int32 length, void* userData) override;
    void comment(const char8* text, void* userData, bool isLast) override;

    // Row of the tag table (exact, case-sensitive), -1 when the tag is not in it.
    static int32 findTag(const char8* name);
    // Null for kinds out of range.
    static const char8* getTagName(int32 kind);

private:
    bool parseSkipped(void* userData);
    bool readContent(SkinElement* element, bool isSectionElement, int32 newSection, void* userData);

    std::unique_ptr<UIDescription> description;
    int32 sectionMask = kAllSections;
    int32 currentSection = kTopSection;
    SkinElement* currentParent = nullptr;
    bool skipping = false;
    SkinCommentElement* pendingComment = nullptr;
    uint8 textOptions = 2;
    std::vector<char8> textOutput;
};

} // namespace Korvane
