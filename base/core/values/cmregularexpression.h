// CmRegularExpression: the object model's name-filter pattern. In spite of its name it holds a wildcard
// pattern, not a regular-expression grammar.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

// A wildcard pattern and a case-sensitivity flag. Pattern language:
//   '*'   any run of characters (as the pattern's last character it also matches the empty rest of a
//         text; elsewhere it needs at least one character left in the text to start from)
//   '?'   one character or none
//   '\'   the next pattern character is taken literally
//   other characters match themselves, exactly or after single-character lower-casing.
// A pattern holding an unescaped "**" is not a wildcard pattern: it is compared with the text as a whole.
//
// Stored in archives as the streamed String record of the pattern and a 16-bit flag (0 or 1); in
// attributes as "Expression" (wide text) and "CaseSensitive" (0 or 1). Equality, order and hash are
// CmObject's (identity).
class CmRegularExpression : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmRegularExpression, CmObject)

    // Empty pattern, case-sensitive.
    CmRegularExpression();
    // A copy of the zero-terminated pattern (null: empty).
    explicit CmRegularExpression(const char16* pattern, bool caseSensitive = true);
    // The whole pattern in its width, and the flag.
    CmRegularExpression(const CmRegularExpression& other);
    CmRegularExpression& operator=(const CmRegularExpression&) = delete;
    ~CmRegularExpression() override;

    // Creation function of the class record: a new empty, case-sensitive pattern, or null.
    static FObject* create();

    // Whether the whole zero-terminated text (null: empty) matches the whole pattern. Time and memory
    // grow with the text length times the pattern length, never exponentially.
    bool matches(const char16* text) const;

    const FString& getPattern() const { return pattern; }
    bool isCaseSensitive() const { return caseSensitive; }

    // Pattern record, then the flag. Reading takes both or nothing: a damaged or cut record, or a
    // missing flag, answers false and leaves the object as it was.
    bool read(FObjectArchive& archive) override;
    // False when the pattern record or the flag could not be written.
    bool write(FObjectArchive& archive) override;
    // "Expression" (wide text, copied) and "CaseSensitive" (0 or 1); true.
    bool storeAttributes(FAttributes& attributes) override;
    // The pattern from "Expression" (empty when missing), the flag from "CaseSensitive" (unchanged when
    // missing); true.
    bool restoreAttributes(FAttributes& attributes) override;

    // False when the pattern holds an unescaped "**" (a pair whose first star is not right after a
    // backslash); such a pattern is compared as plain text.
    static bool isWildcardPattern(const ConstString& pattern);

private:
    FString pattern;
    bool caseSensitive = true;
};

} // namespace Korvane
