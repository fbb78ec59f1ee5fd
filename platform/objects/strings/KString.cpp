/*
 * Implements an owned, zero-terminated string whose buffer grows by doubling. Copy and the counted
 * Append write the text, and both call Reserve for storage first, so growth that fails there
 * leaves the old text in place. The capacity counts the terminator too, so the length stays below
 * it whenever a buffer exists. Source text may lie inside the string's own buffer, in which case a
 * temporary is used. Searches and token functions only read, and answer with indices or new
 * strings.
 */
#include "platform/objects/strings/KString.h"

#include <cstdio>
#include <cstring>

#include "platform/objects/Memory.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
namespace
{
// Folds only the letters A to Z; accented and other letters come back unchanged and so compare
// exactly.
inline wchar Lower(wchar c)
{
    return (c >= u'A' && c <= u'Z') ? wchar(c - u'A' + u'a') : c;
}

bool IsSeparator(wchar c, const wchar* separators)
{
    for (const wchar* s = separators; *s; ++s)
        if (*s == c)
            return true;
    return false;
}

// Keeps the conversion to int from turning negative, which Copy and Append would take for empty
// input.
int ClampLength(size_t n)
{
    return n > size_t(0x3FFFFFFF) ? 0x3FFFFFFF : int(n);
}
} // namespace

KString::KString() = default;

KString::KString(const KString& other)
{
    Copy(other.TextData(), other.mLength);
}

KString::KString(KString&& other) noexcept
    : mData(other.mData), mLength(other.mLength), mCapacity(other.mCapacity)
{
    // The source must let go of the buffer, or both destructors would free it. It stays usable as
    // an empty string.
    other.mData = nullptr;
    other.mLength = 0;
    other.mCapacity = 0;
}

KString::KString(const wchar* text)
{
    Copy(text, ClampLength(OS::wcslen(text)));
}

KString::KString(const wchar* text, int count)
{
    Copy(text, count);
}

KString::KString(const UString* text)
{
    if (text)
        Copy(text->Text(), text->Length());
}

KString::KString(int value)
{
    Append(value);
}

KString::~KString()
{
    VyxDelete(mData);
}

KString& KString::operator=(const KString& other)
{
    if (this != &other)
        Copy(other.TextData(), other.mLength);
    return *this;
}

KString& KString::operator=(KString&& other) noexcept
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

KString& KString::operator=(const wchar* text)
{
    // The upper bound includes the terminator, so assigning the empty tail counts as well. With
    // "abcd", assigning TextData() + 2 leaves "cd".
    if (text && mData && text >= mData && text <= mData + mLength)
    {
        // Assigning a part of ourselves.
        KString copy(text);
        *this = static_cast<KString&&>(copy);
        return *this;
    }
    Copy(text, ClampLength(OS::wcslen(text)));
    return *this;
}

// Makes room for `length` characters plus the terminator, hence the strict comparison: with a
// capacity of 16, 15 characters fit, while 16 move the text to a buffer of 32.
bool KString::Reserve(int length)
{
    if (length < mCapacity)
        return true;
    // This limit also lets the loop below end, since capacity stops growing at 0x3FFFFFFF and has
    // to exceed `length`.
    if (length >= 0x3FFFFFFF)
        return false;
    int capacity = mCapacity ? mCapacity : 16;
    while (capacity <= length)
        capacity = capacity < 0x20000000 ? capacity * 2 : 0x3FFFFFFF;
    wchar* data =
        static_cast<wchar*>(::operator new(size_t(capacity) * sizeof(wchar), ObjModel::mDefaultAllocator));
    if (!data)
        return false;
    if (mLength)
        std::memcpy(data, mData, size_t(mLength) * sizeof(wchar));
    data[mLength] = 0;
    // The old buffer goes only after its text has been copied; a failed allocation has already
    // returned with it intact.
    VyxDelete(mData);
    mData = data;
    mCapacity = capacity;
    return true;
}

bool KString::Copy(const wchar* text, int count)
{
    if (!text || count <= 0)
    {
        Clear();
        return true;
    }
    // memcpy must not get overlapping ranges, and Reserve may free the buffer being read, so the
    // characters pass through a temporary. The temporary starts without a buffer, so its own Copy
    // does not come back here.
    if (mData && text >= mData && text < mData + mCapacity)
    {
        KString copy(text, count);
        *this = static_cast<KString&&>(copy);
        return mLength == count;
    }
    // The storage comes first, so that a string that cannot get it keeps
    // its text.
    if (!Reserve(count))
        return false;
    std::memcpy(mData, text, size_t(count) * sizeof(wchar));
    mLength = count;
    mData[count] = 0;
    return true;
}

// Keeps the buffer and its capacity, so text assigned later can reuse them.
void KString::Clear()
{
    mLength = 0;
    if (mData)
        mData[0] = 0;
}

bool KString::Append(const wchar* text, int count)
{
    if (!text || count <= 0)
        return true;
    // Growing would free the buffer `text` points into, as when a string is appended to itself.
    if (mData && text >= mData && text < mData + mCapacity)
    {
        KString copy(text, count);
        return Append(copy.TextData(), copy.Length());
    }
    // Written as a subtraction because mLength + count could overflow an int before being
    // compared.
    if (count > 0x3FFFFFFF - mLength || !Reserve(mLength + count))
        return false;
    std::memcpy(mData + mLength, text, size_t(count) * sizeof(wchar));
    mLength += count;
    mData[mLength] = 0;
    return true;
}

bool KString::Append(const wchar* text)
{
    return Append(text, ClampLength(OS::wcslen(text)));
}

bool KString::Append(wchar c)
{
    return Append(&c, 1);
}

bool KString::Append(int value)
{
    return Append((long long)value);
}

bool KString::Append(unsigned int value)
{
    // Widening first keeps large values positive: 4294967295 is written as such, not as -1.
    return Append((long long)value);
}

bool KString::Append(long long value)
{
    char text[32];
    // The longest result is 20 characters, a sign and 19 digits, so it fits and n needs no
    // clamping.
    int n = std::snprintf(text, sizeof(text), "%lld", value);
    wchar wide[32];
    for (int i = 0; i < n; ++i)
        wide[i] = wchar(text[i]);
    return Append(wide, n);
}

bool KString::Append(float value)
{
    char text[64];
    // Nine significant digits tell any two floats apart, at the price of longer text: 0.1f gives
    // "0.100000001".
    int n = std::snprintf(text, sizeof(text), "%.9g", double(value));
    wchar wide[64];
    for (int i = 0; i < n && i < 63; ++i)
        wide[i] = wchar(text[i]);
    return Append(wide, n < 63 ? n : 63);
}

bool KString::Append(double value)
{
    char text[64];
    // A double needs seventeen digits for the same guarantee.
    int n = std::snprintf(text, sizeof(text), "%.17g", value);
    wchar wide[64];
    for (int i = 0; i < n && i < 63; ++i)
        wide[i] = wchar(text[i]);
    return Append(wide, n < 63 ? n : 63);
}

// The += operators drop Append's result; callers that must notice failed growth should call Append
// instead.
KString& KString::operator+=(const KString& other)
{
    Append(other.TextData(), other.mLength);
    return *this;
}
KString& KString::operator+=(const wchar* text)
{
    Append(text);
    return *this;
}
KString& KString::operator+=(const UString* text)
{
    if (text)
        Append(text->Text(), text->Length());
    return *this;
}
KString& KString::operator+=(wchar c)
{
    Append(c);
    return *this;
}
KString& KString::operator+=(int value)
{
    Append(value);
    return *this;
}
KString& KString::operator+=(unsigned int value)
{
    Append(value);
    return *this;
}
KString& KString::operator+=(float value)
{
    Append(value);
    return *this;
}
KString& KString::operator+=(double value)
{
    Append(value);
    return *this;
}

int KString::GetTokenCount(const wchar* separators) const
{
    if (mLength == 0)
        return 0;
    if (!separators)
        separators = u",";
    // One more than the separators found: "a,,b" has three tokens, the middle one empty.
    int count = 1;
    for (int i = 0; i < mLength; ++i)
        if (IsSeparator(mData[i], separators))
            ++count;
    return count;
}

KString KString::GetToken(int index, const wchar* separators) const
{
    if (!separators)
        separators = u",";
    if (index < 0 || mLength == 0)
        return KString();
    int token = 0;
    int start = 0;
    // Runs one step past the last character so that the end of the text closes the final token.
    // For "a,,b" and index 1, start and i are both 2, which gives an empty token.
    for (int i = 0; i <= mLength; ++i)
    {
        if (i == mLength || IsSeparator(mData[i], separators))
        {
            if (token == index)
                return KString(mData + start, i - start);
            ++token;
            start = i + 1;
        }
    }
    return KString();
}

bool KString::operator==(const KString& other) const
{
    // Lengths are compared first and memcmp does not stop at a zero character, so embedded zeros
    // count.
    return mLength == other.mLength &&
           std::memcmp(TextData(), other.TextData(), size_t(mLength) * sizeof(wchar)) == 0;
}

bool KString::operator==(const wchar* text) const
{
    return OS::wcscmp(TextData(), text) == 0;
}

bool KString::operator<(const KString& other) const
{
    return OS::wcscmp(TextData(), other.TextData()) < 0;
}

bool KString::EqualsNoCase(const wchar* text) const
{
    return OS::wcsicmp(TextData(), text) == 0;
}

bool KString::EndsWith(const wchar* suffix) const
{
    int n = ClampLength(OS::wcslen(suffix));
    return n <= mLength && std::memcmp(TextData() + mLength - n, suffix, size_t(n) * sizeof(wchar)) == 0;
}

bool KString::EndsWithNoCase(const wchar* suffix) const
{
    int n = ClampLength(OS::wcslen(suffix));
    if (n > mLength)
        return false;
    const wchar* tail = TextData() + mLength - n;
    for (int i = 0; i < n; ++i)
        if (Lower(tail[i]) != Lower(suffix[i]))
            return false;
    return true;
}

bool KString::StartsWith(const wchar* prefix) const
{
    int n = ClampLength(OS::wcslen(prefix));
    return n <= mLength && std::memcmp(TextData(), prefix, size_t(n) * sizeof(wchar)) == 0;
}

int KString::Find(const wchar* text, int start) const
{
    int n = ClampLength(OS::wcslen(text));
    if (start < 0)
        start = 0;
    // An empty `text` matches at once, so the answer is `start` itself as long as it is not beyond
    // the length.
    for (int i = start; i + n <= mLength; ++i)
        if (std::memcmp(TextData() + i, text, size_t(n) * sizeof(wchar)) == 0)
            return i;
    return -1;
}

KString KString::SubString(int start, int count) const
{
    // A negative start moves to 0 without shortening count: SubString(-2, 3) of "abcdef" is "abc".
    if (start < 0)
        start = 0;
    if (start >= mLength || count <= 0)
        return KString();
    // Comparing with the remaining length avoids computing start + count, which could overflow for
    // a huge count meaning "to the end".
    if (count > mLength - start)
        count = mLength - start;
    return KString(TextData() + start, count);
}

KString operator+(const KString& a, const KString& b)
{
    KString r(a);
    r += b;
    return r;
}
KString operator+(const KString& a, const wchar* b)
{
    KString r(a);
    r += b;
    return r;
}
KString operator+(const wchar* a, const KString& b)
{
    KString r(a);
    r += b;
    return r;
}
KString operator+(const KString& a, int b)
{
    KString r(a);
    r += b;
    return r;
}

// ---- KStringA ----

} // namespace Vyx::Objects
