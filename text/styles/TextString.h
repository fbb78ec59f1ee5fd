#pragma once

#include "foundation/Export.h"
#include "platform/objects/strings/KString.h"

namespace Vyx::Text
{

// The library's text string: an owned wide string with a virtual destructor.
// Used for face names, text data and font lists.
class VYX_GRAPHICS_API TextString : public Objects::KString
{
public:
    TextString() = default;
    TextString(const Objects::KString& other) : Objects::KString(other) {}
    TextString(const TextString& other) : Objects::KString(other) {}
    TextString(const wchar* text) : Objects::KString(text) {}
    // Exactly `count` characters.
    TextString(const wchar* text, int count) { Copy(text, count); }
    virtual ~TextString() = default;

    TextString& operator=(const TextString& other)
    {
        Objects::KString::operator=(other);
        return *this;
    }
    TextString& operator=(const Objects::KString& other)
    {
        Objects::KString::operator=(other);
        return *this;
    }
    TextString& operator=(const wchar* text)
    {
        Objects::KString::operator=(text);
        return *this;
    }
};

// The two halves of a UTF-16 surrogate pair, which is one character.
constexpr bool IsHighSurrogate(wchar c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(wchar c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace Vyx::Text
