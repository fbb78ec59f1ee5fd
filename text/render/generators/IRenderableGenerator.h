#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
class ATextNode;
class ATextRun;

// The background rectangle of one run: four corners and a colour.
struct BackgroundItem
{
    BackgroundItem() = default;
    explicit BackgroundItem(int) {}
    vec2<float> Corners[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    vec4<float> Color{0, 0, 0, 0};
};

// Turns laid-out runs into render items for one draw context. Generators own
// builders and lists of their own, so they are not copied.
class VYX_GRAPHICS_API IRenderableGenerator
{
public:
    IRenderableGenerator() = default;
    virtual ~IRenderableGenerator() = default;
    IRenderableGenerator(const IRenderableGenerator&) = delete;
    IRenderableGenerator& operator=(const IRenderableGenerator&) = delete;

    virtual Vyx_Text_Status GenerateRenderable(ATextNode* node, const ATextRun& run, uint32_t styleKey,
                                               uint32_t renderFlags, float pixelSize,
                                               Devices::ListOfRenderables& out) = 0;
    virtual void ClearBackground() { mBackground.SetCount(0); }
    virtual bool AppendBackground(const vec2<float>* corners, const vec4<float>& color)
    {
        (void)corners;
        (void)color;
        return false;
    }
    virtual bool GenerateBackgroundRenderItem(ATextNode* node, Devices::ListOfRenderables& out, uint32_t renderFlags)
    {
        (void)node;
        (void)out;
        (void)renderFlags;
        return false;
    }
    // The largest on-screen text size, in pixels, the generator serves.
    virtual int SupportsMaxResolution(const TextStyle& style) = 0;
    const Objects::_ArrayList<BackgroundItem>& Backgrounds() const { return mBackground; }

protected:
    Objects::_ArrayList<BackgroundItem> mBackground;
};

} // namespace Vyx::Text
