#include "renderers/RenderersRegistration.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "renderers/backgrounds/BackgroundGradient.h"
#include "renderers/backgrounds/BackgroundImage.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "renderers/effects/SortRenderListByZ.h"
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

void RegisterEnvironmentEffects()
{
    // A name the class factory holds already keeps its prototype.
    RegisterRetainedVisualEffect(Objects::Intern(u"IBLImageGeneratorFragment"),
                                 new (std::nothrow) IBLImageGeneratorFragment());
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
