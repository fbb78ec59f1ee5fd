#pragma once

#include <cstddef>

#include "platform/os/OS.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

// An owned wide string. Its buffer comes from the default allocator; when
// memory runs out an operation leaves the string as it was (or empty for a
// constructor) instead of throwing. TextData() is never null.
class VYX_OBJECTS_API KString
{
public:
    KString();
    KString(const KString& other);
    KString(KString&& other) noexcept;
    KString(const wchar* text);
    KString(const wchar* text, int count);
    KString(const UString* text);
    // Signed decimal.
    explicit KString(int value);
    ~KString();

    KString& operator=(const KString& other);
    KString& operator=(KString&& other) noexcept;
    KString& operator=(const wchar* text);

    // Copies exactly `count` characters from `text` (stopping at none).
    bool Copy(const wchar* text, int count);

    const wchar* TextData() const { return mData ? mData : u""; }
    operator const wchar*() const { return TextData(); }
    int Length() const { return mLength; }
    bool IsEmpty() const { return mLength == 0; }
    void Clear();
    wchar operator[](int index) const { return TextData()[index]; }

    bool Append(const wchar* text);
    bool Append(const wchar* text, int count);
    bool Append(wchar c);
    // Signed decimal, no leading zeros.
    bool Append(int value);
    bool Append(unsigned int value);
    bool Append(long long value);
    // Shortest text that reads back as the same value ("%.9g" / "%.17g").
    bool Append(float value);
    bool Append(double value);

    KString& operator+=(const KString& other);
    KString& operator+=(const wchar* text);
    KString& operator+=(const UString* text);
    KString& operator+=(wchar c);
    KString& operator+=(int value);
    KString& operator+=(unsigned int value);
    KString& operator+=(float value);
    KString& operator+=(double value);

    // Tokens between separators, not trimmed. An empty string has no tokens;
    // otherwise there are (separator count + 1), empty ones included.
    int GetTokenCount(const wchar* separators = u",") const;
    KString GetToken(int index, const wchar* separators = u",") const;

    // Exact (case-sensitive) comparisons.
    bool operator==(const KString& other) const;
    bool operator==(const wchar* text) const;
    bool operator!=(const KString& other) const { return !(*this == other); }
    bool operator!=(const wchar* text) const { return !(*this == text); }
    bool operator<(const KString& other) const;
    bool EqualsNoCase(const wchar* text) const;
    bool EndsWith(const wchar* suffix) const;
    bool EndsWithNoCase(const wchar* suffix) const;
    bool StartsWith(const wchar* prefix) const;
    // Index of the first occurrence of `text` at or after `start`, or -1.
    int Find(const wchar* text, int start = 0) const;
    KString SubString(int start, int count) const;

private:
    bool Reserve(int length);
    wchar* mData = nullptr;
    int mLength = 0;
    int mCapacity = 0;
};

VYX_OBJECTS_API KString operator+(const KString& a, const KString& b);
VYX_OBJECTS_API KString operator+(const KString& a, const wchar* b);
VYX_OBJECTS_API KString operator+(const wchar* a, const KString& b);
VYX_OBJECTS_API KString operator+(const KString& a, int b);

} // namespace Vyx::Objects
