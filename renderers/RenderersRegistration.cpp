/*
 * Puts prototypes of the renderers' visual effects and script callbacks under interned names among
 * the retained visual effects. Each public function covers one group and looks in the class
 * factory first, so a name that is already held keeps its owner. Most names are checked one at a
 * time through a shared helper, while the backgrounds and the ambient-occlusion pair are decided
 * by their first name alone. RegisterEnvironmentEffects only chains four of the groups, which can
 * also be called singly.
 */
#include "renderers/RenderersRegistration.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/devices/schemes/IBLLightingFragment.h"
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
#include "renderers/environment/GroundPlaneFragment.h"
#include "renderers/environment/PhysicalSkyCallback.h"
#include "renderers/environment/SAOFragments.h"
#include "renderers/environment/SunAndSkyQuadFragment.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// A name the class factory holds already keeps its prototype: the host's, or
// an earlier start-up's.
template <class T> void RegisterUnlessPresent(const wchar* name)
{
    // Interning turns the text into one shared string object, so the check and the registration
    // use the same key.
    Objects::UString* interned = Objects::Intern(name);
    // The prototype is made only once the name is known to be free, so a held name costs no
    // construction.
    if (!Objects::ObjModel::Factory()->Contains(interned))
        RegisterRetainedVisualEffect(interned, MakePrototype<T>());
}
} // namespace

void RegisterBackgroundEffects()
{
    // The first name guards the group: a host that registered a gradient of
    // its own keeps the other backgrounds' names for itself too.
    Objects::UString* gradient = Objects::Intern(u"VE_BackgroundGradient");
    // Only the gradient's name is looked up; the image and sky names below are registered without
    // a check of their own.
    if (Objects::ObjModel::Factory()->Contains(gradient))
        return;
    RegisterRetainedVisualEffect(gradient, new (std::nothrow) BackgroundGradient());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_BackgroundImage"), new (std::nothrow) BackgroundImage());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_SkyBackground"), new (std::nothrow) SkyBackground());
}

void RegisterPhysicalSkyQuad()
{
    RegisterUnlessPresent<SunAndSkyQuadFragment>(u"VE_PhysicalSkyQuad");
    // The sky map and quad of the physical sky's script.
    RegisterUnlessPresent<PhysicalSkyCallback>(u"VE_PhysicalSkyCallback");
}

void RegisterReflectCameraAndGroundPlane()
{
    // The two names are checked separately, so a host that supplies just its own ground plane
    // still gets the reflected camera from here.
    RegisterUnlessPresent<ReflectCameraFragment>(u"VE_ReflectCamera");
    RegisterUnlessPresent<GroundPlaneFragment>(u"VE_GroundPlane");
}

void RegisterImageBasedLighting()
{
    RegisterUnlessPresent<IBLImageGeneratorFragment>(u"IBLImageGeneratorFragment");
    // The lighting terms image-based-lighting instances carry.
    for (int kind = 0; kind < Devices::IBLLightingFragment::kKindCount; ++kind)
    {
        // The cast relies on the kinds being numbered from 0 without gaps up to kKindCount - 1. A
        // kind added below kKindCount is registered by this loop without further change, provided
        // NameOf has a name for it.
        const auto k = static_cast<Devices::IBLLightingFragment::EKind>(kind);
        // The check is written out here because the constructor needs the kind, whereas
        // RegisterUnlessPresent makes its prototype from the type alone.
        if (!Objects::ObjModel::Factory()->Contains(Devices::IBLLightingFragment::NameOf(k)))
            RegisterRetainedVisualEffect(Devices::IBLLightingFragment::NameOf(k),
                                         new (std::nothrow) Devices::IBLLightingFragment(k));
    }
}

void RegisterSAOFragments()
{
    // The first name guards the pair.
    Objects::UString* first = Objects::Intern(u"SAO_ReconstructCameraSpaceZ_Fragment");
    if (Objects::ObjModel::Factory()->Contains(first))
        return;
    // Reached only when the first name was free; the second fragment then follows without a lookup
    // of its own.
    RegisterRetainedVisualEffect(first, new (std::nothrow) SAOReconstructCameraSpaceZFragment());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_SAO_GenerateBackgroundMask_Fragment"),
                                 new (std::nothrow) SAO_GenerateBackgroundMaskFragment());
}

// Each step carries its own guards, so this may run after some of the steps have already been
// called singly: those add nothing and the remaining ones still register.
void RegisterEnvironmentEffects()
{
    RegisterImageBasedLighting();
    RegisterReflectCameraAndGroundPlane();
    RegisterPhysicalSkyQuad();
    RegisterSAOFragments();
}


void RegisterRetainedScriptCallbacks()
{
    // One class serves two names. Each name has its own check, so a host that holds one of them
    // does not block the other.
    RegisterUnlessPresent<SortRenderListByZ>(u"VE_SortRenderListByZ");
    RegisterUnlessPresent<SortRenderListByZ>(u"SortRenderListByZ");
    RegisterUnlessPresent<SortRenderListByMaterial>(u"VE_SortRenderListByMaterial");
    // Names here are looked up exactly as spelled, some with the VE_ prefix and some without.
    // Making them uniform would break the scripts that ask for them.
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
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. All three members are null, as this subsystem has no start-up work of its own to
    // offer.
    static const SubsystemRegistration registration{nullptr, nullptr, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
