/*
 * Supplies the shut-down hook, which releases the traversal states before the attribute resources;
 * the registration's other two slots stay null.
 */
#include "core/CoreRegistration.h"

#include "core/nodes/AttributeLODList.h"
#include "core/nodes/AttributeResourceManager.h"
#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
void Stop()
{
    TraversalState::Release();
    AttributeResourceManager::Release();
}
} // namespace

const SubsystemRegistration& CoreRegistration()
{
    static const SubsystemRegistration registration{nullptr, nullptr, &Stop};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
