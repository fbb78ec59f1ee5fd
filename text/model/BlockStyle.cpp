/*
 * Copies block layout settings and answers interface queries by interned name; clone and copy
 * construction both go through the assignment operator.
 */
#include "text/model/BlockStyle.h"

#include <atomic>
#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Text
{

BlockStyle::BlockStyle(const BlockStyle& other) : Objects::ARefCounted()
{
    *this = other;
}

BlockStyle& BlockStyle::operator=(const BlockStyle& other)
{
    // The base's reference count is not assigned, so existing holders stay counted. A new field
    // must be added here, or copies and clones lose it.
    IsHorizontal = other.IsHorizontal;
    InlineReversed = other.InlineReversed;
    ProgressionReversed = other.ProgressionReversed;
    Alignment = other.Alignment;
    BlockAlignment = other.BlockAlignment;
    Rotation = other.Rotation;
    return *this;
}

BlockStyle* BlockStyle::clone() const
{
    return new (std::nothrow) BlockStyle(*this);
}

Objects::UString* BlockStyle::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"BlockStyle");
    return id;
}

Objects::UString* BlockStyle::ClassName()
{
    return InterfaceID();
}

void* BlockStyle::GetInterface(Objects::UString* id)
{
    // Compares pointers, not text, so the id must be the interned one; null and other ids go to
    // the base.
    if (id && id == InterfaceID())
        return this;
    return Objects::ARefCounted::GetInterface(id);
}

int BlockStyle::CurObjectCount()
{
    return 0;
}

} // namespace Vyx::Text
