// The compression engine: makes compressors and decompressors and names itself by a class identifier.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/compression/icompressor.h"

namespace Korvane {

// Engines are registered with the component registry under this category.
inline constexpr const char8* kCompressionEngineCategory = "Compression Engine";

// The base of every engine. It makes nothing; concrete engines override the creation operations and getId.
class FCompressionEngine : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FCompressionEngine, CmObject)

    // Bits of getFlags.
    enum Flags : int32 {
        kGeneralPurpose = 1, // the default-engine lookup takes only engines whose flags are exactly this
        kAlwaysCompress = 2, // archives compress every entry without estimating the ratio first
    };

    FCompressionEngine() noexcept = default;
    FCompressionEngine(const FCompressionEngine& other) noexcept : CmObject(other) {}
    ~FCompressionEngine() override;

    // A new compressor owned by the caller, or null.
    virtual ICompressor* createCompressor();
    // A new decompressor owned by the caller, or null.
    virtual IDecompressor* createDecompressor();
    // Writes the engine's class identifier; the base leaves it unchanged.
    virtual void getId(FUID& id);
    virtual int32 getFlags();

    // True when getId (into a zero identifier) gives the identifier.
    bool hasId(const FUID& id);

    // Takes over the reference of a newly made object (as the component registry answers it): the
    // object behind it as an engine, with one reference, when it is one; else it is released and null
    // answered.
    static FCompressionEngine* takeEngine(FUnknown* made);
};

} // namespace Korvane
