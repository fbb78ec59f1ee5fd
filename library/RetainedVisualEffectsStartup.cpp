#include "library/RetainedVisualEffectsStartup.h"

#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "renderers/RenderersRegistration.h"
#include "stylization/StylizationRegistration.h"

namespace Vyx
{
namespace Graphics
{
void InitRetainedVisualEffects()
{
    // 1. An earlier start-up or the host registered the agents: nothing here.
    static Objects::UString* const kGuard = Objects::Intern(u"VE_LineBufferAgent");
    if (Objects::ObjModel::Factory()->Contains(kGuard))
        return;
    // 2. The item-buffer agents, without further checks.
    RegisterItemBufferAgents();
    // 3. The script callbacks, each unless present.
    RegisterRetainedScriptCallbacks();
    // 4. The physical sky's quad.
    RegisterPhysicalSkyQuad();
    // 5. The reflected camera and the ground plane.
    RegisterReflectCameraAndGroundPlane();
    // 6. The backgrounds, unless "VE_BackgroundGradient" is present.
    RegisterBackgroundEffects();
    // 7. The image-based-lighting generator (and its lighting fragments).
    RegisterImageBasedLighting();
    // 8. The ambient-occlusion fragments.
    RegisterSAOFragments();
}

const SubsystemRegistration& RetainedVisualEffectsRegistration()
{
    static const SubsystemRegistration registration{nullptr, &InitRetainedVisualEffects, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
