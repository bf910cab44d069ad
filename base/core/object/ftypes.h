// Fixed-width types, result codes and the 16-byte identifier type shared by every interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using char8 = char;
using char16 = char16_t;
using tresult = int32;

// Result codes of interface operations.
enum : tresult {
    kResultOk = 0,
    kResultTrue = 0,
    kResultFalse = 1,
    kNoInterface = static_cast<tresult>(0x80004002),
    kInvalidArgument = static_cast<tresult>(0x80070057),
    kNotImplemented = static_cast<tresult>(0x80004001),
    kInternalError = static_cast<tresult>(0x80004005),
    kOutOfMemory = static_cast<tresult>(0x8007000E),
    kUnexpected = static_cast<tresult>(0x8000FFFF),

    // The same codes under the names the plug-in interface uses.
    E_NOTIMPL = kNotImplemented,
    E_NOINTERFACE = kNoInterface,
    E_INVALIDARG = kInvalidArgument,
    E_UNEXPECTED = kUnexpected,
};

// An identifier as it is passed to interface queries: 16 bytes in GUID memory layout.
using TUID = char[16];

} // namespace Korvane
