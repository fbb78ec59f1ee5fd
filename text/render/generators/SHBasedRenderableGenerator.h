#pragma once

#include "foundation/Export.h"
#include "platform/objects/math/Vector.h"
#include "text/render/generators/IRenderableGenerator.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class AVertexFormat;
class VertexBufferBuilder;
} // namespace Vyx::Devices

namespace Vyx::Text
{
class ASHFontDevice;

// Runs set in shape fonts: the device's pen strokes of every character,
// scaled to three quarters of the text height, placed at the glyph origins
// and drawn as one line list per run ("Stock_Solid" instances shared by
// colour and render flags). Circles become 23 segments, arcs 15. It serves
// every on-screen size.
class VYX_GRAPHICS_API SHBasedRenderableGenerator : public IRenderableGenerator
{
public:
    // The device is not owned: the facade's draw context keeps it.
    explicit SHBasedRenderableGenerator(Devices::AVirtualDevice* device);
    ~SHBasedRenderableGenerator() override = default;

    Vyx_Text_Status GenerateRenderable(ATextNode* node, const ATextRun& run, uint32_t styleKey,
                                       uint32_t renderFlags, float pixelSize, Devices::ListOfRenderables& out) override;
    int SupportsMaxResolution(const TextStyle& style) override;

    static constexpr int kCircleSamples = 24;
    static constexpr int kArcSamples = 16;

private:
    void GenerateVertices(char16_t character, bool valid, bool vertical, vec2<float> position, float xSize,
                          float ySize, ASHFontDevice* device, Devices::VertexBufferBuilder& builder);

    Devices::AVirtualDevice* mDevice;
    Devices::AVertexFormat* mFormat;
};

} // namespace Vyx::Text
