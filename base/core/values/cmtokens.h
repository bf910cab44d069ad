// CmTokens: hands out the tokens of a wide text one after another.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/values/cmstring.h"

namespace Korvane {

// Keeps its own wide copy of a source text and a read position in it. Each nextToken call takes the set
// of delimiter characters for that step, so the delimiters may change from token to token; runs of
// delimiters are skipped, so tokens are never empty. Two CmTokens are equal, ordered and hashed by their
// source texts whatever their positions; nothing is stored in archives or attributes.
class CmTokens : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmTokens, CmObject)

    // Empty source: nextToken answers the empty token at once.
    CmTokens();
    // A wide copy of the zero-terminated text (null: empty); position 0, empty token, last delimiter '\n'.
    explicit CmTokens(const char16* text);
    // The other's source with the position at its start; token and last delimiter copied.
    CmTokens(const CmTokens& other);
    // As the copy constructor; nothing happens for the object itself.
    CmTokens& operator=(const CmTokens& other);
    ~CmTokens() override;

    // Skips the delimiters at the position, then takes the characters up to the next delimiter (or the
    // end) as the token and stops on that delimiter. The zero-terminated set (null: empty) is compared
    // unit by unit. At the end of the source the token is empty; the last delimiter becomes 0 when the
    // call starts there and is left alone when only delimiters were left. Returns the token's text,
    // valid until the next call or the object's end.
    const char16* nextToken(const char16* delimiters);
    // Back to the start of the source; token and last delimiter stay.
    void reset();

    // The delimiter that ended the last token, 0 when the source ran out.
    char16 getLastDelimiter() const { return lastDelimiter; }
    // Characters consumed so far.
    int32 getPosition() const { return position; }
    const CmString& getSource() const { return source; }
    const CmString& getToken() const { return token; }

    // By the source texts when the other is a CmTokens; else CmObject's identity and address order.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;
    // The source text's hash.
    uint32 hash(uint32 size) const override;

private:
    CmString source;
    int32 position = 0; // the next scan starts at this index of the source
    CmString token;
    char16 lastDelimiter = u'\n';
};

} // namespace Korvane
