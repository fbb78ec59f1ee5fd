/*
 * Gives the trait its interface ID and the name of the resource it applies to.
 */
#include "serialization/fragments/FragmentInstanceTrait.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* FragmentInstanceTrait::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"FragmentInstanceTrait");
    return id;
}

void* FragmentInstanceTrait::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : SerializerTrait::GetInterface(id);
}

// FragmentInstanceSerializer::BeginPass passes this same text to Acquire, so the two must stay
// equal for the trait to be found.
Objects::UString* FragmentInstanceTrait::ResourceInterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"FragmentInstance");
    return id;
}

} // namespace Serialization
} // namespace Vyx
