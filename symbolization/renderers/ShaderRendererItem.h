#pragma once

#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx::Graphics
{
// A render item of the shader renderer: drawn with depth "ZLessEqualNoW"
// and blending "BlendMultOver" (the source by its alpha over the target, so
// that the cut-away fragments, of alpha 0, leave any background as it was),
// the device's states restored afterwards.
class VYX_GRAPHICS_API ShaderRendererItem : public Devices::RenderItem
{
public:
    ShaderRendererItem() = default;
    ShaderRendererItem(const ShaderRendererItem& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    void Draw(Devices::ADrawContext& context, bool makeActive = false) override;
};
} // namespace Vyx::Graphics
