#pragma once

#include <memory>

#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/containers/ListBase.h"
#include "text/render/items/CharacterInfo.h"

namespace Vyx::Text
{

// The glyphs of one run on one page drawn as instances of a shared unit
// rectangle: one character record per glyph, owned by the item.
class VYX_GRAPHICS_API TextRenderItemForInstancing : public Devices::RenderItem
{
public:
    using CharacterInfoList = Objects::_ArrayList<CharacterInfo>;

    TextRenderItemForInstancing() = default;
    TextRenderItemForInstancing(const TextRenderItemForInstancing& other);
    ~TextRenderItemForInstancing() override;
    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;
    static int NetObjectCount();

    CharacterInfoList* Characters() const { return mCharacters.get(); }
    // Takes the list, destroying the previous one.
    void Characters(CharacterInfoList* list) { mCharacters.reset(list); }

private:
    std::unique_ptr<CharacterInfoList> mCharacters;
};

} // namespace Vyx::Text
