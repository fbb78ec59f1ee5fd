/*
 * Declares a growable byte string with a stored length, readable as a C string even before
 * anything is allocated.
 */
#pragma once

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// An owned narrow string.
class VYX_OBJECTS_API KStringA
{
public:
    KStringA();
    KStringA(const char* text);
    KStringA(const KStringA& other);
    KStringA(KStringA&& other) noexcept;
    ~KStringA();
    KStringA& operator=(const KStringA& other);
    KStringA& operator=(KStringA&& other) noexcept;
    const char* TextData() const { return mData ? mData : ""; }
    operator const char*() const { return TextData(); }
    int Length() const { return mLength; }
    bool Append(const char* text, int count = -1);
    bool operator==(const KStringA& other) const;

private:
    char* mData = nullptr;
    int mLength = 0;
    // Bytes allocated, the closing zero included, so mLength stays below it once a buffer exists.
    int mCapacity = 0;
};

} // namespace Vyx::Objects
