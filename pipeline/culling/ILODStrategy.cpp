/*
 * Interns the interface's name on first use; later calls return that same pointer.
 */
#include "pipeline/culling/ILODStrategy.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* ILODStrategy::InterfaceID()
{
    static Objects::UString* const id = Intern(u"Vyx.Gfx.ILODStrategy");
    return id;
}
} // namespace Graphics
} // namespace Vyx
