#pragma once

#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/devices/effects/EffectInstance.h"
#include "text/fonts/atlases/GlyphInfoTexture.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/render/generators/IRenderableGenerator.h"

namespace Vyx::Devices
{
class ADrawContext;
class ASamplerState;
class AVertexBuffer;
class AVertexFormat;
class AVirtualDevice;
class EffectInstance;
class ARenderEffect;
class ASimpleTexture;
} // namespace Vyx::Devices

namespace Vyx::Text
{
class TrueTypeTextRunMetrics;

// Draws TrueType runs as one textured quad per glyph, the glyph images from
// the atlases of the font engine: one render item per atlas page per run
// (instanced items with one character record per glyph under render flag
// 0x2). Also turns the runs' background rectangles into coloured triangles.
class VYX_GRAPHICS_API TextureBasedRenderableGenerator : public IRenderableGenerator
{
public:
    explicit TextureBasedRenderableGenerator(Devices::ADrawContext& context);
    ~TextureBasedRenderableGenerator() override;

    Vyx_Text_Status GenerateRenderable(ATextNode* node, const ATextRun& run, uint32_t styleKey,
                                       uint32_t renderFlags, float pixelSize, Devices::ListOfRenderables& out) override;
    bool AppendBackground(const vec2<float>* corners, const vec4<float>& color) override;
    bool GenerateBackgroundRenderItem(ATextNode* node, Devices::ListOfRenderables& out, uint32_t renderFlags) override;
    int SupportsMaxResolution(const TextStyle& style) override;

    // The glyph effect of an antialias option (the device's cached one, made when missing).
    static Vyx_Text_Status GetTextEffect(Devices::AVirtualDevice* device, int antialiasOption,
                                         Devices::ARenderEffect*& effect);
    static Vyx_Text_Status GetBackgroundEffect(Devices::AVirtualDevice* device, Devices::ARenderEffect*& effect);
    // The unit glyph rectangle instanced text repeats, one per device and
    // sidedness ("GlyphRectangle" in the set "GlyphRectangleBufferSet", or
    // the two-sided "TwoSideGlyphRectangle"), made when the device's buffer
    // cache lacks it. Null when it cannot be made.
    static Devices::AVertexBuffer* GetSharedVertexBuffer(Devices::AVirtualDevice* device, bool twoSided);

private:
    Vyx_Text_Status GetRenderableTextStyle(const ATextRun& run, uint32_t styleKey, uint32_t renderFlags,
                                           float pixelSize, uint32_t& renderKey, float& a, float& b);
    Vyx_Text_Status GetMetricsAndTexture(uint32_t renderKey, float a, float b, uint32_t renderFlags, int option,
                                         TrueTypeTextRunMetrics& m, Objects::_ArrayList<GlyphInfoTexture>& infos,
                                         GlyphMetricsList& metrics);
    Objects::AutoPtr<Devices::EffectInstance> GetTextEffectInstance(ATextNode* node, Devices::AVirtualDevice* device,
                                                   Devices::ARenderEffect* effect, uint32_t renderFlags,
                                                   const TextStyle& style, Devices::ASimpleTexture* page);
    Objects::AutoPtr<Devices::EffectInstance> GetBackgroundEffectInstance(ATextNode* node, Devices::AVirtualDevice* device,
                                                         Devices::ARenderEffect* effect, uint32_t renderFlags,
                                                         bool translucent);
    Vyx_Text_Status CreateRenderItems(ATextNode* node, Devices::AVirtualDevice* device, uint32_t renderKey,
                                      float yScale, float xScale, uint32_t renderFlags,
                                      const Objects::_ArrayList<GlyphInfoTexture>& infos,
                                      const GlyphMetricsList& metrics, TrueTypeTextRunMetrics& m,
                                      Devices::ARenderEffect* effect, Devices::ListOfRenderables& out);

    Devices::ADrawContext* mContext;
    Devices::AVertexFormat* mGlyphFormat = nullptr;
    std::vector<float> mQuadVertices;
    Devices::AVertexFormat* mBackgroundFormat = nullptr;
    std::unique_ptr<Devices::VertexBufferBuilder> mBackgroundBuilder;
    Devices::ASamplerState* mLinearSampler = nullptr;
    Devices::ASamplerState* mPointSampler = nullptr;
};

} // namespace Vyx::Text
