#include "renderers/RenderersRegistration.h"

#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/strings/UString.h"
#include "renderers/effects/SortRenderListByZ.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
void Start()
{
    // A name the class factory holds already keeps its prototype.
    for (const wchar* name : {u"VE_SortRenderListByZ", u"SortRenderListByZ"})
        RegisterRetainedVisualEffect(Objects::Intern(name), new (std::nothrow) SortRenderListByZ());
}
} // namespace

const SubsystemRegistration& RenderersRegistration()
{
    static const SubsystemRegistration registration{nullptr, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
