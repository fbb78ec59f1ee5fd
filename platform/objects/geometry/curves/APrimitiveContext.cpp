/*
 * Carries the sampling state and forwards each sampling question to the active primitive, passing
 * itself along so that the primitive can read that state.
 */
#include "platform/objects/geometry/curves/APrimitiveContext.h"

#include <new>

namespace Vyx::Objects
{

bool GlobalPrimitiveSetting::mIsLeftHanded = false;

// Takes the process-wide handedness once; later changes to the global do not reach this context.
APrimitiveContext::APrimitiveContext() : mLeftHanded(GlobalPrimitiveSetting::mIsLeftHanded) {}

APrimitiveContext::APrimitiveContext(const APrimitiveContext& other)
    : IClone(), mActive(other.mActive.Get()), mOffset(other.mOffset), mGeomLOD(other.mGeomLOD),
      mMode(other.mMode), mOffsetFlag(other.mOffsetFlag), mLeftHanded(other.mLeftHanded)
{
}

APrimitiveContext& APrimitiveContext::operator=(const APrimitiveContext& other)
{
    mActive = other.mActive.Get();
    mOffset = other.mOffset;
    mGeomLOD = other.mGeomLOD;
    mMode = other.mMode;
    mOffsetFlag = other.mOffsetFlag;
    mLeftHanded = other.mLeftHanded;
    return *this;
}

APrimitiveContext::~APrimitiveContext() = default;

IClone* APrimitiveContext::Clone()
{
    // Gives null when memory runs out instead of throwing.
    return new (std::nothrow) APrimitiveContext(*this);
}

bool APrimitiveContext::ActiveSamplingCount(ListOfInts& counts)
{
    APrimitive* p = mActive.Get();
    return p ? p->ActiveSamplingCount(counts, this) : false;
}

EPrimitiveType APrimitiveContext::PrimitiveType()
{
    APrimitive* p = mActive.Get();
    return p ? p->PrimitiveType(this) : EPRIMITIVE_UNDEFINED;
}

bool APrimitiveContext::SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib,
                                     ListOfInts& counts)
{
    APrimitive* p = mActive.Get();
    return p ? p->SamplePoints(vb, ib, counts, this) : false;
}

int APrimitiveContext::ScaledCount(int count, int minimum) const
{
    int n = count;
    // At level 15 the count skips the float arithmetic and stays exact. Below it the product is
    // truncated: 64 at level 7 gives 29.87, so 29, and level 0 gives 0, which the minimum then
    // raises.
    if (mMode == eTessellateByLOD && mGeomLOD < 15)
        n = static_cast<int>(static_cast<float>(count) * (static_cast<float>(mGeomLOD) / 15.0f));
    return n < minimum ? minimum : n;
}

} // namespace Vyx::Objects
