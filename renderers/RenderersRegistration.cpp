#include "renderers/RenderersRegistration.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "renderers/backgrounds/BackgroundGradient.h"
#include "renderers/backgrounds/BackgroundImage.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "renderers/effects/lists/ComputeTransparencyCoverage.h"
#include "renderers/effects/lists/LinkedListOITFragmentCount.h"
#include "renderers/effects/lists/OITCallback.h"
#include "renderers/effects/lists/SortRenderListByMaterial.h"
#include "renderers/effects/lists/SortRenderListByZ.h"
#include "renderers/effects/lists/TranslucencyCallback.h"
#include "renderers/effects/lists/TraversalStateListCallback.h"
#include "renderers/effects/screen/ExposureCallback.h"
#include "renderers/effects/screen/PlanarReflectionCallback.h"
#include "renderers/effects/screen/SSAOMRTCallback.h"
#include "renderers/effects/screen/SetDrawCallback.h"
#include "renderers/effects/screen/SkyBoxRenderGroundCallback.h"
#include "renderers/effects/shadows/DepthMapDrawCallback.h"
#include "renderers/effects/voxels/VoxelConeTracingCallback.h"

namespace Vyx
{
namespace Graphics
{
void RegisterBackgroundEffects()
{
    // The first name guards the group: a host that registered a gradient of
    // its own keeps the other backgrounds' names for itself too.
    Objects::UString* gradient = Objects::Intern(u"VE_BackgroundGradient");
    if (Objects::ObjModel::Factory()->Contains(gradient))
        return;
    RegisterRetainedVisualEffect(gradient, new (std::nothrow) BackgroundGradient());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_BackgroundImage"), new (std::nothrow) BackgroundImage());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_SkyBackground"), new (std::nothrow) SkyBackground());
}

namespace
{
// A name the class factory holds already keeps its prototype: the host's, or
// an earlier start-up's.
template <class T> void RegisterUnlessPresent(const wchar* name)
{
    Objects::UString* interned = Objects::Intern(name);
    if (!Objects::ObjModel::Factory()->Contains(interned))
        RegisterRetainedVisualEffect(interned, MakePrototype<T>());
}
} // namespace

void RegisterRetainedScriptCallbacks()
{
    RegisterUnlessPresent<SortRenderListByZ>(u"VE_SortRenderListByZ");
    RegisterUnlessPresent<SortRenderListByZ>(u"SortRenderListByZ");
    RegisterUnlessPresent<SortRenderListByMaterial>(u"VE_SortRenderListByMaterial");
    RegisterUnlessPresent<PlanarReflectionCallback>(u"PlanarReflectionCallback");
    RegisterUnlessPresent<SetDrawCallback>(u"SetDrawCallback");
    RegisterUnlessPresent<OITCallback>(u"OITCallback");
    RegisterUnlessPresent<LinkedListOITFragmentCount>(u"LinkedListOITFragmentCount");
    RegisterUnlessPresent<ComputeTransparencyCoverage>(u"VE_ComputeTransparencyCoverage");
    RegisterUnlessPresent<TraversalStateListCallback>(u"VE_TraversalStateListCallback");
    RegisterUnlessPresent<TranslucencyCallback>(u"VE_TranslucencyCallback");
    RegisterUnlessPresent<SSAOMRTCallback>(u"SSAOMRTCallback");
    RegisterUnlessPresent<SkyBoxRenderGroundCallback>(u"SkyBoxRenderGroundCallback");
    RegisterUnlessPresent<VoxelConeTracingCallback>(u"VoxelConeTracingCallback");
    RegisterUnlessPresent<DepthMapDrawCallback>(u"DepthMapDrawCallback");
    RegisterUnlessPresent<ExposureCallback>(u"ExposureCallback");
}

const SubsystemRegistration& RenderersRegistration()
{
    static const SubsystemRegistration registration{nullptr, nullptr, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
