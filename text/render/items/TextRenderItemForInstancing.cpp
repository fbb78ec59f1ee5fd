/*
 * Gives the instanced item its interface lookup and a deep copy of its character records. The copy
 * constructor cannot report lack of memory, so Clone checks its result and returns either a
 * complete copy or null.
 */
#include "text/render/items/TextRenderItemForInstancing.h"

#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Text
{

TextRenderItemForInstancing::TextRenderItemForInstancing(const TextRenderItemForInstancing& other)
    : Devices::RenderItem(other)
{
    // Each copy gets its own list because the item owns and destroys it; a source without a list
    // leaves the copy without one.
    if (other.mCharacters)
    {
        mCharacters.reset(new (std::nothrow) CharacterInfoList());
        if (mCharacters)
            for (int i = 0; i < other.mCharacters->Count(); ++i)
                mCharacters->Add(other.mCharacters->Data()[i]);
    }
}

TextRenderItemForInstancing::~TextRenderItemForInstancing() = default;

Objects::UString* TextRenderItemForInstancing::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextRenderItemForInstancing");
    return id;
}

void* TextRenderItemForInstancing::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Devices::RenderItem::GetInterface(id);
}

Objects::UString* TextRenderItemForInstancing::ClassName() { return InterfaceID(); }

Objects::IClone* TextRenderItemForInstancing::Clone()
{
    auto* copy = new (std::nothrow) TextRenderItemForInstancing(*this);
    // Catches both a list that could not be allocated and one that came out short.
    if (copy && mCharacters && (!copy->mCharacters || copy->mCharacters->Count() != mCharacters->Count()))
    {
        copy->AddRef();
        copy->ReleaseRef();
        return nullptr;
    }
    return copy;
}

} // namespace Vyx::Text
