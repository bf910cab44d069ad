// FDefaults: one named group of the preferences store, with a version and a list of named values.
#pragma once

#include "base/core/attributes/fattributes.h"
#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FDefaults : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FDefaults, CmObject)

    explicit FDefaults(const char8* name = nullptr, int32 version = 0);
    // Same name and version; every value except those made with the no-copy option.
    FDefaults(const FDefaults& other);
    FDefaults& operator=(const FDefaults&) = delete;
    ~FDefaults() override;

    // Names equal / ordered ignoring case.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;
    // "Group", "Version" (only when not 0) and "Values" (a nested set without the entries marked
    // kNoExport: values such as passwords set with that option never reach the file).
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    const String& getName() const { return name; }
    int32 getVersion() const { return version; }
    // True when the name equals the text exactly (case-sensitive).
    bool hasName(const char8* text) const;

    // Typed access by key: get (0/null when absent), get into (true when the key exists), set (creates
    // or replaces; true), set only when absent (true when it set). options: FAttributeValue option bits.
    int32 getInt(const char8* key);
    bool getInt(const char8* key, int32& value);
    bool setInt(const char8* key, int32 value, int32 options = 0);
    bool setIntIfAbsent(const char8* key, int32 value);
    int64 getInt64(const char8* key);
    bool getInt64(const char8* key, int64& value);
    bool setInt64(const char8* key, int64 value, int32 options = 0);
    bool setInt64IfAbsent(const char8* key, int64 value);
    double getFloat(const char8* key);
    bool getFloat(const char8* key, double& value);
    bool setFloat(const char8* key, double value, int32 options = 0);
    bool setFloatIfAbsent(const char8* key, double value);
    const char8* getString8(const char8* key);
    bool getString8(const char8* key, String& value);
    bool setString8(const char8* key, const char8* text, int32 options = 0);
    bool setString8IfAbsent(const char8* key, const char8* text);
    const char16* getString16(const char8* key);
    bool getString16(const char8* key, String& value);
    bool setString16(const char8* key, const char16* text, int32 options = 0);
    bool setString16IfAbsent(const char8* key, const char16* text);
    const char16* getString(const char8* key) { return getString16(key); }
    bool setString(const char8* key, const char16* text, int32 options = 0) { return setString16(key, text, options); }
    // The object under the key when it passes the class test (with bases) for className; no reference.
    CmObject* getObject(const char8* key, const char8* className = nullptr);
    // Stores the object owned by the group (takes over the caller's reference).
    bool setObject(const char8* key, CmObject* object, int32 options = 0);
    bool setObjectIfAbsent(const char8* key, CmObject* object);

    bool hasKey(const char8* key);
    bool removeKey(const char8* key);
    void clearValues();
    bool isEmpty();

    FAttributes& getValues() { return values; }

private:
    String name;
    FAttributes values;
    int32 version;
};

} // namespace Korvane
