#include "renderers/RenderersRegistration.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/devices/schemes/IBLLightingFragment.h"
#include "platform/objects/strings/UString.h"
#include "renderers/backgrounds/BackgroundGradient.h"
#include "renderers/backgrounds/BackgroundImage.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "renderers/effects/SortRenderListByZ.h"
#include "renderers/environment/GroundPlaneFragment.h"
#include "renderers/environment/SAOFragments.h"
#include "renderers/environment/SunAndSkyQuadFragment.h"
#include "renderers/ibl/IBLImageGeneratorFragment.h"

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

void RegisterPhysicalSkyQuad()
{
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_PhysicalSkyQuad"), new (std::nothrow) SunAndSkyQuadFragment());
}

void RegisterReflectCameraAndGroundPlane()
{
    // Each name is tested by itself.
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_ReflectCamera"), new (std::nothrow) ReflectCameraFragment());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_GroundPlane"), new (std::nothrow) GroundPlaneFragment());
}

void RegisterIBLGenerator()
{
    RegisterRetainedVisualEffect(Objects::Intern(u"IBLImageGeneratorFragment"),
                                 new (std::nothrow) IBLImageGeneratorFragment());
    // The lighting terms image-based-lighting instances carry.
    for (int kind = 0; kind < Devices::IBLLightingFragment::kKindCount; ++kind)
    {
        const auto k = static_cast<Devices::IBLLightingFragment::EKind>(kind);
        RegisterRetainedVisualEffect(Devices::IBLLightingFragment::NameOf(k),
                                     new (std::nothrow) Devices::IBLLightingFragment(k));
    }
}

void RegisterSAOFragments()
{
    // The first name guards both.
    Objects::UString* reconstruct = Objects::Intern(u"SAO_ReconstructCameraSpaceZ_Fragment");
    if (Objects::ObjModel::Factory()->Contains(reconstruct))
        return;
    RegisterRetainedVisualEffect(reconstruct, new (std::nothrow) SAOReconstructCameraSpaceZFragment());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_SAO_GenerateBackgroundMask_Fragment"),
                                 new (std::nothrow) SAO_GenerateBackgroundMaskFragment());
}

void RegisterEnvironmentEffects()
{
    // A name the class factory holds already keeps its prototype.
    RegisterPhysicalSkyQuad();
    RegisterReflectCameraAndGroundPlane();
    RegisterIBLGenerator();
    RegisterSAOFragments();
}

namespace
{
void Start()
{
    // A name the class factory holds already keeps its prototype.
    for (const wchar* name : {u"VE_SortRenderListByZ", u"SortRenderListByZ"})
        RegisterRetainedVisualEffect(Objects::Intern(name), new (std::nothrow) SortRenderListByZ());
    RegisterBackgroundEffects();
    RegisterEnvironmentEffects();
}
} // namespace

const SubsystemRegistration& RenderersRegistration()
{
    static const SubsystemRegistration registration{nullptr, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
