/*
 * Copies and moves a light entry. Copies share one fragment instance, while a move leaves the
 * source with none and its switch unchanged.
 */
#include "core/nodes/LightObject.h"

namespace Vyx
{
namespace Graphics
{
LightObject::LightObject(const LightObject& other)
    : ARefCounted(other), NetObjectCountImpl<LightObject>(other), mOn(other.mOn),
      mLightData(other.mLightData.Get())
{
}

LightObject::LightObject(LightObject&& other)
    : ARefCounted(other), NetObjectCountImpl<LightObject>(other), mOn(other.mOn),
      mLightData(other.mLightData.Get())
{
    other.mLightData = nullptr;
}

LightObject& LightObject::operator=(const LightObject& other)
{
    if (this == &other)
        return *this;
    mOn = other.mOn;
    mLightData = other.mLightData.Get();
    return *this;
}

LightObject& LightObject::operator=(LightObject&& other)
{
    // Without this test a self-move would assign the pointer to itself and then null it, losing
    // the light.
    if (this == &other)
        return *this;
    mOn = other.mOn;
    mLightData = other.mLightData.Get();
    other.mLightData = nullptr;
    return *this;
}
} // namespace Graphics
} // namespace Vyx
