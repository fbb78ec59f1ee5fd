/*
 * Holds what pass iterators have in common: the device, the accumulator and the interface lookup.
 * Pass counting and blending are left to subclasses.
 */
#include "renderers/multipass/APassIterator.h"

namespace Vyx
{
namespace Graphics
{
APassIterator::APassIterator(Devices::AVirtualDevice* device) : mDevice(device) {}

APassIterator::APassIterator(Devices::AVirtualDevice* device, AFrameAccumulator* accumulator)
    : mDevice(device), mAccumulator(accumulator)
{
}

// The copy uses the same accumulator as its source, so passes run through either one end up in the
// same accumulation.
APassIterator::APassIterator(const APassIterator& other)
    : Objects::IClone(), Objects::ARefCounted(other), NetObjectCountImpl<APassIterator>(other),
      mDevice(other.mDevice), mAccumulator(other.mAccumulator)
{
}

APassIterator& APassIterator::operator=(const APassIterator& other)
{
    Objects::ARefCounted::operator=(other);
    mDevice = other.mDevice;
    mAccumulator = other.mAccumulator;
    return *this;
}

APassIterator::~APassIterator()
{
    // The accumulator is let go before the device.
    mAccumulator = nullptr;
    mDevice = nullptr;
}

Objects::UString* APassIterator::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"APassIterator");
    return id;
}

void* APassIterator::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : Objects::ARefCounted::GetInterface(id);
}

Objects::UString* APassIterator::ClassName()
{
    return InterfaceID();
}
} // namespace Graphics
} // namespace Vyx
