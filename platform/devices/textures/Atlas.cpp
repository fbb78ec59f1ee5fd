/*
 * Turns charts, kept in texels, into texture fractions on request, and holds the chart list that
 * derived atlases extend through Append. RasterSize finds the base raster's extent by asking it
 * for one interface after another.
 */
#include "platform/devices/textures/Atlas.h"

#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/Target.h"

namespace Vyx::Devices
{

vec4<float> Chart::UV(const vec2<int>& atlasSize) const
{
    if (atlasSize.x <= 0 || atlasSize.y <= 0)
        return {0, 0, 0, 0};
    // In a 256 x 256 atlas, a chart at (64, 32) of size 128 x 64 gives (0.25, 0.125, 0.75, 0.375).
    const float w = static_cast<float>(atlasSize.x), h = static_cast<float>(atlasSize.y);
    return {static_cast<float>(origin.x) / w, static_cast<float>(origin.y) / h,
            static_cast<float>(origin.x + size.x) / w, static_cast<float>(origin.y + size.y) / h};
}

Vyx::Objects::UString* AAtlas::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.AAtlas");
    return id;
}

void* AAtlas::GetInterface(Vyx::Objects::UString* id)
{
    return id == InterfaceID() ? this : ARefCounted::GetInterface(id);
}

int AAtlas::Append(const Chart& chart)
{
    try
    {
        mCharts.push_back(chart);
    }
    catch (...)
    {
        // Out of memory: the chart has no place.
        return -1;
    }
    // Taken after the push, so the first chart gets index 0.
    return static_cast<int>(mCharts.size()) - 1;
}

vec2<int> AAtlas::RasterSize() const
{
    Vyx::Objects::ARefCounted* raster = mBaseRaster.Get();
    if (!raster)
        return {0, 0};
    // GetInterface answers void*, so the cast must name the very type whose ID was asked for.
    if (auto* target = static_cast<ATarget*>(raster->GetInterface(ATarget::InterfaceID())))
        return {target->Width(), target->Height()};
    if (auto* texture = static_cast<ARenderTexture*>(raster->GetInterface(ARenderTexture::InterfaceID())))
        return {texture->SurfaceWidth(), texture->SurfaceHeight()};
    return {0, 0};
}

} // namespace Vyx::Devices
