/*
 * Gives the scene renderer its identity: one interned name serves as both class name and interface
 * key, and other keys are passed on to the frame renderer.
 */
#include "renderers/scene/ASceneRenderer.h"

namespace Vyx
{
namespace Graphics
{
ASceneRenderer::ASceneRenderer(Devices::AVirtualDevice* device) : AFrameRenderer(device) {}

ASceneRenderer::ASceneRenderer(const ASceneRenderer& other)
    : AFrameRenderer(other), NetObjectCountImpl<ASceneRenderer>(other)
{
}

Objects::UString* ASceneRenderer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ASceneRenderer");
    return id;
}

void* ASceneRenderer::GetInterface(Objects::UString* id)
{
    // Compares pointers, so a caller's key has to be interned as well.
    return id == InterfaceID() ? this : AFrameRenderer::GetInterface(id);
}

Objects::UString* ASceneRenderer::ClassName()
{
    return InterfaceID();
}
} // namespace Graphics
} // namespace Vyx
