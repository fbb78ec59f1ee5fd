/*
 * Supplies the defaults of a primitive that has no shared twin, and manages the lifetime of the
 * twin for those that do. SharedOnce stores the twin in mShared with one reference, and
 * ResetShared gives that reference back on assignment or destruction.
 */
#include "platform/objects/geometry/curves/APrimitive.h"

namespace Vyx::Objects
{

// The twin is not copied: mShared starts null.
APrimitive::APrimitive(const APrimitive& other) : ARefCounted(other) {}

APrimitive& APrimitive::operator=(const APrimitive& other)
{
    if (this != &other)
        ResetShared(); // the twin belongs to the old shape
    return *this;
}

APrimitive::~APrimitive()
{
    ResetShared();
}

UString* APrimitive::InterfaceID()
{
    static UString* const id = Intern(u"APrimitive");
    return id;
}

void* APrimitive::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* APrimitive::ClassName()
{
    return InterfaceID();
}

bool APrimitive::RealizeModelMatrix(SharedMatrix*, APrimitive*, APrimitiveContext*)
{
    return true;
}

APrimitive* APrimitive::SharedPrimitive(bool)
{
    return nullptr;
}

uint32_t APrimitive::SupportedChannels() const
{
    return 0x1; // positions
}

EPrimitiveType APrimitive::PrimitiveType(APrimitiveContext*)
{
    return EPRIMITIVE_LINESTRIP;
}

bool APrimitive::IsSharable() const
{
    return false;
}

bool APrimitive::HasFiniteData() const
{
    return true;
}

void APrimitive::ResetShared()
{
    // The exchange hands the pointer to one caller only, so overlapping resets release it once.
    if (APrimitive* old = mShared.exchange(nullptr, std::memory_order_acq_rel))
        old->ReleaseRef();
}

} // namespace Vyx::Objects
