#pragma once

#include <memory>

#include "foundation/Export.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "text/render/generators/IRenderableGenerator.h"

namespace Vyx::Devices
{
class ADrawContext;
}

namespace Vyx::Text
{

// Text too small to read: one solid rectangle over each run's extent box in
// the run's colour ("Stock_Solid" instances shared by colour and draw order).
class VYX_GRAPHICS_API GreekingRenderableGenerator : public IRenderableGenerator
{
public:
    explicit GreekingRenderableGenerator(Devices::ADrawContext& context);
    ~GreekingRenderableGenerator() override;

    Vyx_Text_Status GenerateRenderable(ATextNode* node, const ATextRun& run, uint32_t styleKey,
                                       uint32_t renderFlags, float pixelSize, Devices::ListOfRenderables& out) override;
    int SupportsMaxResolution(const TextStyle& style) override;

private:
    Devices::ADrawContext* mContext;
    std::unique_ptr<Devices::VertexBufferBuilder> mBuilder;
};

} // namespace Vyx::Text
