/*
 * Gives the glyph-quad item its interface lookup and its copying. Clone runs the copy constructor,
 * which has no way to report a failed Add, and then compares the index counts to find out.
 */
#include "text/render/items/TextRenderItem.h"

#include <atomic>
#include <new>

#include "platform/objects/strings/UString.h"

namespace Vyx::Text
{

namespace
{
std::atomic<int> gItems{0};
}

TextRenderItem::TextRenderItem(const TextRenderItem& other) : Devices::RenderItem(other)
{
    ++gItems;
    for (int i = 0; i < other.mGlyphIndices.Count(); ++i)
        mGlyphIndices.Add(other.mGlyphIndices.Data()[i]);
}

TextRenderItem::~TextRenderItem() = default;

int TextRenderItem::NetObjectCount() { return gItems.load(); }

Objects::UString* TextRenderItem::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextRenderItem");
    return id;
}

void* TextRenderItem::GetInterface(Objects::UString* id)
{
    // Compares pointers, not characters, so the id has to be the interned string.
    if (id == InterfaceID())
        return this;
    return Devices::RenderItem::GetInterface(id);
}

Objects::UString* TextRenderItem::ClassName() { return InterfaceID(); }

Objects::IClone* TextRenderItem::Clone()
{
    auto* copy = new (std::nothrow) TextRenderItem(*this);
    // A copy with 7 of 12 indices is dropped through its reference count and null returned.
    if (copy && copy->mGlyphIndices.Count() != mGlyphIndices.Count())
    {
        copy->AddRef();
        copy->ReleaseRef();
        return nullptr;
    }
    return copy;
}

} // namespace Vyx::Text
