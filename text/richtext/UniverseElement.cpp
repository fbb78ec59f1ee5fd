/*
 * Keeps generator pointers in a fixed array and finds them by name with a linear search. The
 * methods that touch the slots or the count take the mutex first; IndexOfName does not, and relies
 * on its caller holding it. The registry never deletes a generator: unregistering just drops the
 * pointer, and the destructor calls Detach on those that remain.
 */
#include "text/richtext/UniverseElement.h"

namespace Vyx::RichText::Plexa
{
namespace
{
bool SameName(const wchar* a, int32_t aLength, const wchar* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const int32_t bLength = int32_t(OS::wcslen(b));
    // Without this test "abc" would match "abcd", and a shorter b would be read past its
    // terminator.
    if (aLength != bLength)
        return false;
    for (int32_t i = 0; i < aLength; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

UniverseElement& UniverseElement::Instance()
{
    // The language makes this initialization happen once, even when threads arrive together.
    static UniverseElement universe;
    return universe;
}

UniverseElement::~UniverseElement()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (int i = 0; i < mCount; ++i)
    {
        // Detach runs with the mutex held, and the mutex is not recursive, so an implementation
        // must not call back into this registry.
        mSlots[i]->Detach();
        mSlots[i] = nullptr;
    }
    mCount = 0;
}

int UniverseElement::IndexOfName(const wchar* name, int32_t length) const
{
    for (int i = 0; i < mCount; ++i)
        if (SameName(name, length, mSlots[i]->Name()))
            return i;
    return -1;
}

Status UniverseElement::Register(IGenerator* generator)
{
    if (!generator || !generator->Name())
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    const wchar* name = generator->Name();
    // Duplicates are looked for before space, so a known name gets kAlreadyRegistered even when
    // all slots are taken.
    if (IndexOfName(name, int32_t(OS::wcslen(name))) >= 0)
        return kAlreadyRegistered;
    if (mCount >= kSlots)
        return kUniverseFull;
    mSlots[mCount++] = generator;
    return kOk;
}

Status UniverseElement::Unregister(IGenerator* generator)
{
    if (!generator || !generator->Name())
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    const wchar* name = generator->Name();
    // The match is by name, not by pointer.
    const int i = IndexOfName(name, int32_t(OS::wcslen(name)));
    if (i < 0)
        return kNotRegistered;
    // Closes the gap and keeps the order: removing A from A, B, C leaves B, C and a null third
    // slot.
    for (int k = i; k + 1 < mCount; ++k)
        mSlots[k] = mSlots[k + 1];
    mSlots[--mCount] = nullptr;
    return kOk;
}

int UniverseElement::Count() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
}

IGenerator* UniverseElement::Find(const wchar* name, int32_t length) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int i = IndexOfName(name, length);
    return i < 0 ? nullptr : mSlots[i];
}

IGenerator* UniverseElement::At(int index) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The count may have changed since the caller read it, so the index is checked under the lock;
    // outside the range the result is null.
    return index >= 0 && index < mCount ? mSlots[index] : nullptr;
}

} // namespace Vyx::RichText::Plexa
