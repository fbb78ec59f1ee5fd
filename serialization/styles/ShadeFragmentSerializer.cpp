/*
 * Makes the blank shade fragment, in the loaded state, that loading then fills; neither the
 * container nor the context is consulted for it.
 */
#include "serialization/styles/ShadeFragmentSerializer.h"

#include "platform/devices/fragments/ShadeFragment.h"

namespace Vyx
{
namespace Serialization
{

Objects::IBaseInterface* ShadeFragmentSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                      SerializationContext&)
{
    return new Devices::ShadeFragment(Devices::AProcFragment::eLoaded);
}

} // namespace Serialization
} // namespace Vyx
