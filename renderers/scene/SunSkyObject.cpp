#include "renderers/scene/SunSkyObject.h"

namespace Vyx
{
namespace Graphics
{
SunSkyObject::SunSkyObject()
{
    // A scene's sky differs from the record's defaults in these settings.
    mParameters.on = true;
    mParameters.multiplier = 0.025f;
    mParameters.rgbUnitConversion = {0.000667f, 0.000667f, 0.000667f, 0.000667f};
    mParameters.haze = 0.0f;
    mParameters.redBlueShift = 0.0f;
    mParameters.saturation = 1.0f;
    mParameters.horizonHeight = 0.0f;
    mParameters.horizonBlur = 0.01f;
    mParameters.groundColor = {0.4f, 0.4f, 0.4f, 1.0f};
    mParameters.nightColor = {35.0f / 255.0f, 50.0f / 255.0f, 70.0f / 255.0f, 1.0f};
    mParameters.sunDiskIntensity = 1.0f;
    mParameters.sunDiskScale = 1.0f;
    mParameters.sunGlowIntensity = 1.0f;
    mParameters.yIsUp = false;
}
} // namespace Graphics
} // namespace Vyx
