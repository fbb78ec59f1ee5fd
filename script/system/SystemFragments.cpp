/*
 * Fills the registry of retained visual effects with the system fragments, each made by its
 * default constructor, so that constructor decides which inputs, outputs and default values a
 * prototype starts with. The fragments go in first and the viewport graph last.
 */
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
#include "script/system/shadows/ShadowMapRendererFragment.h"
#include "script/system/shadows/ShadowSchemeFragment.h"
#include "script/system/viewport/ViewportFragment.h"
#include "script/system/viewport/ViewportRenderGraph.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The allocation does not throw: when memory runs out, a null pointer goes to the registry under
// this name.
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
    Register<ShadowSchemeFragment>(u"ShadowScheme");
    Register<ShadowMapRendererFragment>(u"ShadowMapRendererFragment");
    Register<ViewportFragment>(u"ViewportFragment");
    Register<LightCullingFragment>(u"LightCullingFragment");
    Register<BackingStoreFragment>(u"VE_BackingStore");
    Register<EvaluateFragment>(u"VE_EvaluateFragment");
    // Stays last, because the graph is put together from the prototypes registered above; a new
    // fragment that the graph uses needs its Register line before this call.
    BuildViewportRenderGraph();
}
} // namespace Graphics
} // namespace Vyx
