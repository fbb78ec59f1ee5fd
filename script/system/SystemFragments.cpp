#include "script/system/SystemFragments.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/strings/UString.h"
#include "script/system/lights/LightCullingFragment.h"
#include "script/system/pressure/FrameRatePressureFragment.h"
#include "script/system/pressure/LODAdjustorFragment.h"
#include "script/system/pressure/LODSelectorFragment.h"
#include "script/system/pressure/LightingSchemeFragment.h"
#include "script/system/pressure/SceneEffectSchemeFragment.h"
#include "script/system/regions/BackingStoreFragment.h"
#include "script/system/regions/EvaluateFragment.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
template <class T> void Register(const wchar* name)
{
    RegisterRetainedVisualEffect(Objects::Intern(name), new (std::nothrow) T());
}
} // namespace

void RegisterSystemFragments()
{
    Register<FrameRatePressureFragment>(u"FrameRatePressure");
    Register<LODSelectorFragment>(u"LODSelector");
    Register<LODAdjustorFragment>(u"LODAdjustor");
    Register<SceneEffectSchemeFragment>(u"SceneEffectScheme");
    Register<LightingSchemeFragment>(u"LightingScheme");
    Register<LightCullingFragment>(u"LightCullingFragment");
    Register<BackingStoreFragment>(u"VE_BackingStore");
    Register<EvaluateFragment>(u"VE_EvaluateFragment");
}
} // namespace Graphics
} // namespace Vyx
