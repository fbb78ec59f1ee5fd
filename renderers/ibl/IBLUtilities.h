#pragma once

#include "foundation/Export.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class AFragment;
class ASimpleTexture;
class IBLInstance;
class TextureInstance;
} // namespace Devices

namespace Utilities
{
// Installs three maps in an image-based-lighting instance as its lighting
// fragments: the specular term (over the radiance map, a cube or a
// latitude-longitude map, and the glossy volume, with the exponent range
// truncated to integers), the irradiance and transmitted-irradiance terms
// (over the diffuse map) and, when the instance uses it, importance
// sampling. A radiance map of another kind changes nothing.
VYX_GRAPHICS_API void InitIBLInstanceFromTextures(Devices::ADrawContext& context, Devices::IBLInstance& ibl,
                                                  Devices::ASimpleTexture& radiance, Devices::ASimpleTexture& glossy,
                                                  Devices::ASimpleTexture& diffuse, float minExponent,
                                                  float maxExponent, int exponentCount);
// Makes the maps from one environment with the registered generator, run
// through a script interpreter on the context, and installs them. False,
// the instance unchanged, for a source that is neither a 2D nor a cube map,
// fewer than two exponents, a minimum below 1, a generator without its
// inputs, a failed run or a missing map.
VYX_GRAPHICS_API bool GenerateIBLMapsFromShininess(
    Devices::ADrawContext& context, Devices::IBLInstance& ibl, Devices::TextureInstance& source,
    float minShininess, float maxShininess, int shininessCount,
    const Graphics::IBLImageGeneratorFragment::EDimensions& dimension, bool useMRT, bool useCPU,
    bool useToneMapping, float radianceExposure, float irradianceExposure, float glossyExposure);
// The same over the exponents 1 to 512.
VYX_GRAPHICS_API bool GenerateIBLMaps(Devices::ADrawContext& context, Devices::IBLInstance& ibl,
                                      Devices::TextureInstance& source, int shininessCount,
                                      const Graphics::IBLImageGeneratorFragment::EDimensions& dimension,
                                      bool useMRT, bool useCPU, bool useToneMapping, float radianceExposure,
                                      float irradianceExposure, float glossyExposure);

// The lighting fragments, new (no reference held) or null: a fragment of a
// name over one texture ("tex", "samp"), the specular term over a glossy
// volume and a radiance map (by the radiance map's kind), and an
// importance-sampling term over a texture.
VYX_GRAPHICS_API Devices::AFragment* CreateTexturedFragment(Devices::TextureInstance* texture,
                                                            Objects::UString* fragmentName);
VYX_GRAPHICS_API Devices::AFragment* CreateEnvironmentSpecularFragment(Devices::TextureInstance* glossy,
                                                                       Devices::TextureInstance* radiance);
VYX_GRAPHICS_API Devices::AFragment* CreateImportanceSamplingFragment(Devices::TextureInstance* texture,
                                                                      Objects::UString* fragmentName);
} // namespace Utilities
} // namespace Vyx
