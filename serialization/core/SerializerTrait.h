#pragma once

#include "serialization/core/SerializerTypes.h"

namespace Vyx
{
namespace Serialization
{

// Per-class options of serialization: flag bits, and in subclasses a
// callback or a publish mode. Prototyped once and cloned per driver.
class VYX_GRAPHICS_API SerializerTrait : public Objects::ARefCounted
{
public:
    SerializerTrait() = default;
    SerializerTrait(const SerializerTrait& other) : ARefCounted(other), mFlags(other.mFlags) {}
    SerializerTrait& operator=(const SerializerTrait& other)
    {
        mFlags = other.mFlags;
        return *this;
    }

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    virtual SerializerTrait* Clone() = 0;
    virtual Objects::UString* ResourceInterfaceID() = 0;
    virtual bool SetFlags(unsigned int mask, bool on)
    {
        mFlags = on ? (mFlags | mask) : (mFlags & ~mask);
        return true;
    }
    virtual bool IsValidFlag(unsigned int mask) { return (mFlags & mask) == mask; }
    virtual unsigned int GetFlags() { return mFlags; }

protected:
    ~SerializerTrait() override = default;

    unsigned int mFlags = 0;
};

} // namespace Serialization
} // namespace Vyx
