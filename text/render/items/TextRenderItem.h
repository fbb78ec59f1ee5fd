#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx::Text
{

// The glyph quads of one run on one atlas page, with the position in the run
// of the glyph each quad draws (so that nodes can rescale the quads).
class VYX_GRAPHICS_API TextRenderItem : public Devices::RenderItem
{
public:
    TextRenderItem() = default;
    TextRenderItem(const TextRenderItem& other);
    ~TextRenderItem() override;
    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    Objects::IClone* Clone() override;
    static int NetObjectCount();

    Objects::_ArrayList<int>& GlyphIndices() { return mGlyphIndices; }
    const Objects::_ArrayList<int>& GlyphIndices() const { return mGlyphIndices; }

private:
    Objects::_ArrayList<int> mGlyphIndices;
};

} // namespace Vyx::Text
