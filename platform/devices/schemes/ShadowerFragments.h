#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class ShadeFragment;

// The shader fragments with which omnidirectional lights cast shadows from a
// cube shadow map: "shadowerOmni" (a plain depth map), "shadowerVar4Cube" (a
// variance map) and "shadowerExpVar4Cube" (an exponential variance map).
// Each reads the map through its sampler input "shadowSamp" and takes the
// map's edge length "shadowMapSize" (int), the light's "lightPosition"
// (float3) and the depth "range" (float2: the distances that map to 0 and
// 1) that the map was rendered with; its output "shadow" is the light's
// visibility (float, 1 unshadowed).
enum EShadowerKind : int
{
    eShadowerOmni = 0,
    eShadowerVariance = 1,
    eShadowerExponentialVariance = 2,
};

// The registered name of a shadower kind; null for any other value.
VYX_DEVICES_API Vyx::Objects::UString* ShadowerFragmentName(int kind);
// A new shadower fragment of a kind (its name and internal name are the
// kind's), or null for any other value.
VYX_DEVICES_API Vyx::Objects::ReturnPtr<ShadeFragment> MakeShadowerFragment(int kind);

} // namespace Vyx::Devices
