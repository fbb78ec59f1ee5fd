#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/OS.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class KString;

// An interned wide string: one object per distinct text for the life of the
// process, so interned strings are compared by pointer. Never freed.
class VYX_OBJECTS_API UString
{
public:
    const wchar* Text() const { return mText; }
    int Length() const { return mLength; }
    uint32_t Hash() const { return mHash; }
    // An owned copy of the text.
    KString ToKString() const;
    operator const wchar*() const { return mText; }

    // The hash that interning uses (FNV-1a over the 16-bit code units).
    static uint32_t HashOf(const wchar* text, size_t length);

    UString(const UString&) = delete;
    UString& operator=(const UString&) = delete;

private:
    friend class UStringTable;
    UString(const wchar* text, int length, uint32_t hash) : mText(text), mLength(length), mHash(hash) {}
    const wchar* mText;
    int mLength;
    uint32_t mHash;
};

// An interned narrow string (bytes, usually UTF-8 or ASCII).
class VYX_OBJECTS_API UStringA
{
public:
    const char* Text() const { return mText; }
    int Length() const { return mLength; }
    uint32_t Hash() const { return mHash; }
    operator const char*() const { return mText; }

    UStringA(const UStringA&) = delete;
    UStringA& operator=(const UStringA&) = delete;

private:
    friend class UStringTable;
    UStringA(const char* text, int length, uint32_t hash) : mText(text), mLength(length), mHash(hash) {}
    const char* mText;
    int mLength;
    uint32_t mHash;
};

// Interning. Thread-safe; racing first uses of one text agree on one pointer.
// A null text gives null (the "absent" name); the empty text is interned like
// any other. The narrow forms take UTF-8 and give the UString of its UTF-16
// text.
VYX_OBJECTS_API UString* Intern(const wchar* text);
VYX_OBJECTS_API UString* Intern(const wchar* text, size_t length);
VYX_OBJECTS_API UString* Intern(std::u16string_view text);
VYX_OBJECTS_API UString* Intern(const KString& text);
VYX_OBJECTS_API UString* Intern(const char* utf8);
inline UString* Intern(std::nullptr_t)
{
    return nullptr;
}
// Narrow interning.
VYX_OBJECTS_API UStringA* InternA(const char* text);
VYX_OBJECTS_API UStringA* InternA(const char* text, size_t length);
} // namespace Vyx::Objects
