#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "renderers/scene/SunAndSkyParameters.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
class ASimpleTexture;
class TextureInstance;
} // namespace Devices
namespace Graphics
{
// The script callback "VE_PhysicalSkyCallback" of the physical sky fragment:
//   `Call "VE_PhysicalSkyCallback" "SkyMap" "<texture variable>"`: the sky of
//   the sun-and-sky model (`SunAndSkyTexture`) for the running fragment's
//   inputs "physicalSkyOn" to "physicalSkyYIsUp" (the settings of
//   `SunAndSkyParameters`; a missing input keeps its default) as a
//   latitude-longitude map of kMapWidth x kMapHeight texels of four 32-bit
//   floats into a texture variable of the fragment: texel row 0 looks
//   straight up and the last one straight down (up is +y with
//   "physicalSkyYIsUp", else +z), and the column at u in [0, 1] looks along
//   cos(a) h1 + sin(a) h2 with a = 2 pi (u - 0.5) (h1, h2 = x, y for z up
//   and x, z for y up). With "physicalSkyIlluminance" the sun disk is left
//   out (the map then lights a scene whose sun is a light of its own). The
//   map is made again only when a setting changed; the last two are kept.
// Another command, a missing variable name, fragment or texture is reported
// and the call answers false.
class VYX_GRAPHICS_API PhysicalSkyCallback : public AScriptCallback
{
public:
    static constexpr int kMapWidth = 256;
    static constexpr int kMapHeight = 128;

    PhysicalSkyCallback();
    // A copy keeps no maps of the original.
    PhysicalSkyCallback(const PhysicalSkyCallback& other);
    PhysicalSkyCallback& operator=(const PhysicalSkyCallback& other);
    ~PhysicalSkyCallback() override;

    VYX_CLASS_IDENTITY(PhysicalSkyCallback, u"Vyx.Gfx.PhysicalSkyCallback", AScriptCallback)
    VYX_CLONE_COPY(PhysicalSkyCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;

    // The settings the inputs of `fragment` give (defaults for missing ones).
    static SunAndSkyParameters ParametersOf(Devices::AFragment* fragment);
    // How many maps were made so far.
    int MapsMade() const { return mMapsMade; }

private:
    struct Map
    {
        SunAndSkyParameters parameters;
        bool sunDisk = true;
        Objects::AutoPtr<Devices::TextureInstance> texture;
    };
    bool SkyMap(ScriptInterpreter* interpreter, Objects::UString* variable);
    Devices::TextureInstance* MakeMap(const SunAndSkyParameters& parameters, bool sunDisk);

    std::vector<Map> mMaps; // newest last
    int mMapsMade = 0;
};
} // namespace Graphics
} // namespace Vyx
