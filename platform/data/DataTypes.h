#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The data platform's shared vocabulary: counted handles, wide strings and
// the primitive type codes of stored values.
namespace quorvan::platform
{
namespace core::memory
{
// A counted handle: a copy adds a reference, a reset releases it; null is absent.
template <class T> using SharedPtr = std::shared_ptr<T>;
} // namespace core::memory

namespace core::string
{
using WideString = std::u16string;
}

namespace data::metadata
{
// Primitive type codes of stored values.
enum tValue : int
{
    eValueNone = 0,
    eValueBytes = 1,
    eValueUuid = 2,
    eValueText = 3,
    eValueUri = 4,
    eValueTime = 5,
    eValueVersion = 6,
    eValueBool = 7,
    eValueInt8 = 8,
    eValueUInt8 = 9,
    eValueUInt64 = 10,
    eValueText2 = 11,
    eValueInt32 = 12,
    eValueUInt32 = 13,
    eValueInt64 = 14,
    eValueUInt16 = 15,
    eValueFloat = 16,
    eValueDouble = 17,
    eValueVector2 = 18,
    eValueVector3 = 19,
    eValueVector4 = 20,
    eValueMatrix2 = 21,
    eValueMatrix3 = 22,
    eValueMatrix4 = 23,
    eValueRaw = 24,
};

// Bytes of one stored element of a type code; 0 for a code outside 1 to 24.
inline size_t ElementSize(int code)
{
    switch (code)
    {
    case eValueBytes:
    case eValueBool:
    case eValueInt8:
    case eValueUInt8:
    case eValueRaw:
        return 1;
    case eValueUuid:
        return 16;
    case eValueText:
    case eValueUri:
    case eValueTime:
    case eValueVersion:
    case eValueText2:
    case eValueUInt16:
        return 2;
    case eValueInt32:
    case eValueUInt32:
    case eValueFloat:
        return 4;
    case eValueUInt64:
    case eValueInt64:
    case eValueDouble:
    case eValueVector2:
    case eValueVector3:
    case eValueVector4:
    case eValueMatrix2:
    case eValueMatrix3:
    case eValueMatrix4:
        return 8;
    default:
        return 0;
    }
}
} // namespace data::metadata
} // namespace quorvan::platform
