/*
 * Implements a byte string that owns its buffer and allocates only in Append. The constructors
 * taking text or another string start empty and append, while copy assignment builds a full copy
 * and moves it in. Buffer, length and capacity change together: a null buffer goes with length and
 * capacity 0, and an allocated one holds a zero after the last character.
 */
#include "platform/objects/strings/KStringA.h"

#include <cstring>

#include "platform/objects/Memory.h"

namespace Vyx::Objects
{

namespace
{
int ClampLength(size_t n)
{
    return n > size_t(0x3FFFFFFF) ? 0x3FFFFFFF : int(n);
}
} // namespace

KStringA::KStringA() = default;

KStringA::KStringA(const char* text)
{
    Append(text);
}

KStringA::KStringA(const KStringA& other)
{
    // Passing the length instead of letting Append measure keeps zero bytes inside the text.
    Append(other.TextData(), other.mLength);
}

KStringA::KStringA(KStringA&& other) noexcept
    : mData(other.mData), mLength(other.mLength), mCapacity(other.mCapacity)
{
    // The source must forget the buffer, or both destructors would free it.
    other.mData = nullptr;
    other.mLength = 0;
    other.mCapacity = 0;
}

KStringA::~KStringA()
{
    VyxDelete(mData);
}

KStringA& KStringA::operator=(const KStringA& other)
{
    if (this != &other)
    {
        KStringA copy(other);
        *this = static_cast<KStringA&&>(copy);
    }
    return *this;
}

KStringA& KStringA::operator=(KStringA&& other) noexcept
{
    if (this != &other)
    {
        VyxDelete(mData);
        mData = other.mData;
        mLength = other.mLength;
        mCapacity = other.mCapacity;
        other.mData = nullptr;
        other.mLength = 0;
        other.mCapacity = 0;
    }
    return *this;
}

bool KStringA::Append(const char* text, int count)
{
    if (!text)
        return true;
    if (count < 0)
        count = ClampLength(std::strlen(text));
    // Leaves before allocating, so a string that was only given empty text keeps a null buffer.
    if (count == 0)
        return true;
    if (count > 0x3FFFFFFF - mLength)
        return false;
    int needed = mLength + count;
    // Equality also grows, to leave room for the zero: 15 characters fit in 16 bytes, a 16th moves
    // to 32.
    if (needed >= mCapacity)
    {
        int capacity = mCapacity ? mCapacity : 16;
        while (capacity <= needed)
            capacity = capacity < 0x20000000 ? capacity * 2 : 0x3FFFFFFF;
        char* data = static_cast<char*>(::operator new(size_t(capacity), ObjModel::mDefaultAllocator));
        if (!data)
            return false;
        if (mLength)
            std::memcpy(data, mData, size_t(mLength));
        // `text` may point into the old buffer: copy before freeing it.
        std::memcpy(data + mLength, text, size_t(count));
        VyxDelete(mData);
        mData = data;
        mCapacity = capacity;
    }
    else
        std::memmove(mData + mLength, text, size_t(count));
    mLength = needed;
    mData[mLength] = 0;
    return true;
}

bool KStringA::operator==(const KStringA& other) const
{
    return mLength == other.mLength && std::memcmp(TextData(), other.TextData(), size_t(mLength)) == 0;
}

} // namespace Vyx::Objects
