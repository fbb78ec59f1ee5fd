/*
 * Builds wide or narrow text piece by piece in one growing buffer. The Append overloads turn their
 * argument into a pointer and a count and end in Append(text, count), which calls Reserve for
 * space, copies and writes the zero. Code that fills the buffer itself calls Reserve, writes
 * through Data() and then calls SetLength. The two derived builders add overloads for interned
 * strings, and the narrow one also converts wide text.
 */
#pragma once

#include <cstdio>
#include <cstring>

#include "platform/objects/Memory.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// A growing text buffer. Its storage comes from the default allocator; when
// it cannot grow, an append adds nothing and answers false. Text() is always
// zero-terminated and never null.
template <class C> class TStringBuilder
{
public:
    // Reserve adds room for the zero itself, so one is taken off here: 256 becomes Reserve(255),
    // which doubles 16 up to exactly 256 instead of 512.
    explicit TStringBuilder(int capacity = 256) { Reserve(capacity > 1 ? capacity - 1 : 1); }
    TStringBuilder(const TStringBuilder& other) { Append(other.Text(), other.Length()); }
    TStringBuilder& operator=(const TStringBuilder& other)
    {
        if (this != &other)
        {
            // The old buffer is kept and reused when it is large enough. If it has to grow and
            // cannot, the builder is left empty.
            mLength = 0;
            if (mData)
                mData[0] = 0;
            Append(other.Text(), other.Length());
        }
        return *this;
    }
    ~TStringBuilder() { VyxDelete(mData); }

    const C* Text() const { return mData ? mData : Empty(); }
    // Unlike Text(), this is null while nothing has been allocated, for example in a copy of an
    // empty builder.
    C* Data() { return mData; }
    int Length() const { return mLength; }
    int Capacity() const { return mCapacity; }
    bool IsEmpty() const { return mLength == 0; }
    void Clear()
    {
        mLength = 0;
        if (mData)
            mData[0] = 0;
    }

    // Makes room for `length` characters plus the zero.
    bool Reserve(int length)
    {
        // Refusing 0x3FFFFFFF itself lets the loop below end: capacity stops at that value, which
        // is above any length accepted here.
        if (length < 0 || length >= 0x3FFFFFFF)
            return false;
        // Strictly less, because one element is needed for the zero.
        if (length < mCapacity)
            return true;
        int capacity = mCapacity ? mCapacity : 16;
        while (capacity <= length)
            capacity = capacity < 0x20000000 ? capacity * 2 : 0x3FFFFFFF;
        C* data = static_cast<C*>(::operator new(size_t(capacity) * sizeof(C), ObjModel::mDefaultAllocator));
        if (!data)
            return false;
        if (mLength)
            std::memcpy(data, mData, size_t(mLength) * sizeof(C));
        data[mLength] = 0;
        VyxDelete(mData);
        mData = data;
        mCapacity = capacity;
        return true;
    }

    // Sets the length (within the capacity) after writing through Data().
    bool SetLength(int length)
    {
        // If Reserve has to grow here, it carries over only the first mLength characters, so space
        // for text written through Data() must be reserved before writing.
        if (length < 0 || !Reserve(length))
            return false;
        mLength = length;
        mData[length] = 0;
        return true;
    }

    bool Append(const C* text, int count)
    {
        if (!text || count <= 0)
            return true;
        // Written as a subtraction because mLength + count could overflow an int.
        if (count > 0x3FFFFFFF - mLength)
            return false;
        // Reserve may free the buffer that `text` points into, so such text cannot be used
        // directly after growing.
        if (mData && text >= mData && text < mData + mCapacity)
        {
            // Appending a part of ourselves: copy it first.
            TStringBuilder copy(count + 1);
            copy.Append(text, count);
            return Append(copy.Text(), copy.Length());
        }
        if (!Reserve(mLength + count))
            return false;
        std::memcpy(mData + mLength, text, size_t(count) * sizeof(C));
        mLength += count;
        mData[mLength] = 0;
        return true;
    }
    bool Append(const C* text)
    {
        if (!text)
            return true;
        int n = 0;
        while (text[n])
            ++n;
        return Append(text, n);
    }
    // `c` is a local copy, so its address is never inside the buffer, even for a character taken
    // from this builder.
    bool Append(C c) { return Append(&c, 1); }
    bool Append(int value) { return AppendNumber("%d", value); }
    bool Append(unsigned int value) { return AppendNumber("%u", value); }
    bool Append(long long value) { return AppendNumber("%lld", value); }
    bool Append(unsigned long long value) { return AppendNumber("%llu", value); }
    // Floats: shortest text that reads back as the same value.
    bool Append(float value) { return AppendNumber("%.9g", double(value)); }
    // 17 significant digits identify any double, as 9 do any float, at the price of longer text:
    // 0.1 becomes 0.10000000000000001.
    bool Append(double value) { return AppendNumber("%.17g", value); }

    template <class T> TStringBuilder& operator+=(const T& value)
    {
        Append(value);
        return *this;
    }
    template <class T> TStringBuilder& operator<<(const T& value)
    {
        Append(value);
        return *this;
    }

private:
    static const C* Empty()
    {
        static const C empty[1] = {0};
        return empty;
    }
    template <class T> bool AppendNumber(const char* format, T value)
    {
        char text[64];
        int n = std::snprintf(text, sizeof(text), format, value);
        // A negative result is a formatting error and gives false; zero characters count as
        // success.
        if (n <= 0)
            return n == 0;
        if (n >= int(sizeof(text)))
            n = int(sizeof(text)) - 1;
        // The formatted text is plain ASCII, so widening each char gives the same character in C.
        C wide[64];
        for (int i = 0; i < n; ++i)
            wide[i] = C(text[i]);
        return Append(wide, n);
    }

    C* mData = nullptr;
    int mLength = 0;
    int mCapacity = 0;
};

// The wide string builder (initial capacity 256).
class StringBuilder : public TStringBuilder<wchar>
{
public:
    using TStringBuilder<wchar>::TStringBuilder;
    using TStringBuilder<wchar>::Append;
    bool Append(const UString* text) { return text ? Append(text->Text(), text->Length()) : true; }
    // Repeated here because Append is not virtual: the base operator would not see the UString
    // overload. It also returns the derived type for chaining.
    template <class T> StringBuilder& operator+=(const T& value)
    {
        Append(value);
        return *this;
    }
};

// The narrow string builder, used for XML text (UTF-8, lines ending CR LF).
class StringBuilderA : public TStringBuilder<char>
{
public:
    using TStringBuilder<char>::TStringBuilder;
    using TStringBuilder<char>::Append;
    bool Append(const UStringA* text) { return text ? Append(text->Text(), text->Length()) : true; }
    // Wide text is appended as UTF-8.
    bool Append(const wchar* text)
    {
        std::string narrow = OS::Utf16ToUtf8(text);
        // `narrow` owns its own storage, so the self-append branch is not taken.
        return Append(narrow.data(), int(narrow.size()));
    }
    template <class T> StringBuilderA& operator+=(const T& value)
    {
        Append(value);
        return *this;
    }
};
} // namespace Vyx::Objects
