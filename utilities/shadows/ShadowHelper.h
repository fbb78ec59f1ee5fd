#pragma once

#include "foundation/Export.h"
#include "platform/devices/schemes/BasicLightProperties.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
class ARenderCamera;
class CameraList;
class IRenderCamera;
class LightInstance;
} // namespace Devices
namespace Objects
{
class IWorld;
}

namespace Graphics
{
namespace Utilities
{
// Shadow maps managed by a host itself: the raster that holds a light's map,
// and the cube-face layout of an omnidirectional light's map (which faces a
// scene box needs, how far they reach, the camera of each face). Static
// functions only.
class VYX_GRAPHICS_API ShadowHelper
{
public:
    ShadowHelper() = delete;

    // 0 plain depth map; 1 variance map; 2 exponential variance map; 3 a map
    // that is created but not rendered here.
    enum ShadowType : int
    {
        eDepth = 0,
        eVariance = 1,
        eExponentialVariance = 2,
        eByte = 3,
    };

    // The kind of map a light needs: 1 a cube map, 2 and 3 a two-dimensional
    // map, 0 none. Light types up to 3 are their own kind; above 3 the
    // lighting mode decides (0, 1 and 3 a cube map, 2 a two-dimensional one).
    static int MapKind(Devices::ELightType lightType, int lightingMode);

    // The raster of a light's shadow map, `size` texels square, in the format
    // of the shadow type (the device's compatible one): a two-dimensional
    // target for kinds 2 and 3. Null without a message for a size below 16,
    // an unknown shadow type or no kind; null with the warning
    // "CreateShadowMap(): Unable to create shadow map." when the device gives
    // none. Kind 1 is a cube texture (an `ASimpleTexture` of six faces, one
    // level) that belongs to the caller; kinds 2 and 3 a two-dimensional
    // target of the device's cache.
    static Objects::ReturnPtr<Objects::ARefCounted> CreateShadowMap(Devices::AVirtualDevice& device, ShadowType type,
                                                                    Devices::ELightType lightType, unsigned size,
                                                                    int lightingMode);

    // Renders the cube shadow map of an omnidirectional light (light type 1,
    // or above 3 with lighting mode 0, 1 or 3) into `map`, a cube texture of
    // CreateShadowMap, and installs it on the light: only the faces the scene
    // box needs are drawn, every item of the world with the depth-map
    // effect; the others are cleared to 1. Type 0 writes the distance from
    // the light into the faces; types 1 and 2 render into a scratch target,
    // convert it to moments ("SoftShadows_ShadowMap", exponential ones for
    // type 2 with `expFactor`) and blur it both ways by `blurAmount` texels
    // into the face. The light then has the type's shadower ("shadowerOmni",
    // "shadowerVar4Cube", "shadowerExpVar4Cube"; one it has already is
    // kept) with "shadowMapSize", "lightPosition" and "range" (the distances
    // that the map's 0 and 1 stand for), and a new texture instance of the
    // map as its shadow map. False, with the light unchanged, for another
    // shadow type or light, a map that is no cube texture, effects or
    // targets the device cannot give, or a shadower fragment the class
    // factory does not know (the map is rendered then). The device's frame, render states, viewport
    // and bound targets are as before on every return. The camera, the
    // second box and `fit` are not used.
    static bool UpdateShadowMap(Devices::AVirtualDevice& device, Objects::ARefCounted& map,
                                Objects::IWorld& world, Devices::LightInstance& light,
                                Devices::IRenderCamera& camera, const Objects::SBox3& sceneBox,
                                const Objects::SBox3& secondBox, ShadowType type, int fit, int lightingMode,
                                int blurAmount, vec2<float> expFactor);

    // Which of the six cube faces (+X, -X, +Y, -Y, +Z, -Z) the box needs seen
    // from the light, and how far: the largest distance from the light to the
    // box's sides, at most the light's range, widened by 1e-4 of itself.
    static float ComputeCubeFaceRange(const Devices::LightInstance& light, const Objects::SBox3& box,
                                      bool faces[6]);
    // The camera of one cube face: at the light, looking along the face,
    // a 90° square frustum from range / 1000 to range; for a device whose
    // images have their first row at the bottom, y is flipped.
    static Devices::ARenderCamera* CreateCubeFaceCamera(int face, const Devices::LightInstance& light,
                                                        float range, bool topOrigin);

    // Cascaded fit: splits the view camera's volume into one slice per camera
    // of `cameras` (splits gets the n + 1 split depths) and frames each slice
    // with its camera, which takes the light camera's view, an orthographic
    // box around the slice and near and far planes around both boxes. The
    // view's range is `range`, or, when both values are equal, what the
    // second box needs. False with no camera changed for an empty box, no
    // camera, a null or non-device camera in the list, no split array, or a
    // range whose near value is above its far one (or not a number); false
    // also when a slice cannot be framed (a perspective light camera).
    static bool FitLight(const Devices::IRenderCamera& lightCamera, const Devices::IRenderCamera& viewCamera,
                         const Objects::SBox3& firstBox, const Objects::SBox3& secondBox,
                         Devices::CameraList& cameras, float* splits, vec2<float> range);
    // Single fit: the cascaded fit with one camera, whose view and
    // projection the light camera then takes; on false the light camera is
    // unchanged.
    static bool FitLight(Devices::IRenderCamera& lightCamera, const Devices::IRenderCamera& viewCamera,
                         const Objects::SBox3& firstBox, const Objects::SBox3& secondBox, vec2<float> range);
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
