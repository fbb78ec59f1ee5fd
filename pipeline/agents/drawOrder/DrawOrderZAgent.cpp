/*
 * Interns the agent's class name on the first call and returns that string afterwards.
 */
#include "pipeline/agents/drawOrder/DrawOrderZAgent.h"

namespace Vyx
{
namespace Graphics
{
Objects::UString* DrawOrderZAgent::ClassName()
{
    static Objects::UString* const id = Objects::Intern(u"DrawOrderZAgent");
    return id;
}
} // namespace Graphics
} // namespace Vyx
