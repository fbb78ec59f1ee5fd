#pragma once

#include <cstdint>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A reference-counted set of at most 8 clipping planes with a 16-bit mask of
// enabled planes and, per plane, the index of the box corner farthest along
// its normal.
class VYX_OBJECTS_API APlaneSetBase : public ARefCounted
{
public:
    static constexpr int kMaxPlanes = 8;

    static UString* InterfaceID();
    void* GetInterface(UString* id) override;
    UString* ClassName() override;

    int Count() const { return mCount; }
    uint16_t EnableMask() const { return mMask; }
    void EnableMask(uint16_t mask) { mMask = mask; }
    bool IsEnabled(int i) const { return i >= 0 && i < mCount && (mMask >> i) & 1; }
    // True for a set of double-precision planes.
    virtual bool IsDoublePrecision() const = 0;
    // Plane i widened to double.
    virtual vec4<double> PlaneCoefficients(int i) const = 0;
    // Signed distance of a point from plane i. Single-precision sets: each
    // product of a widened float coefficient and a double coordinate is formed
    // in double, rounded to float, and the three products and the constant are
    // summed in float in the order x, y, z, d. Double sets sum in double.
    virtual double Distance(int i, const vec3<double>& p) const = 0;
    const int* FarthestCorners() const { return mFarthest; }
    int FarthestCorner(int i) const { return (i >= 0 && i < mCount) ? mFarthest[i] : 0; }
    // Recomputes the farthest corner of one plane after it changed.
    void UpdateFarthestCorner(int slot);
    // A set holding the enabled planes of `a`, then those of `b` (at most 8;
    // planes beyond that are dropped), in double precision when either set
    // is. When either is null or has no enabled plane, the other itself is
    // answered. The result of a combination is a new set (count 0); null
    // when memory is short.
    static APlaneSetBase* CombinePlanes(APlaneSetBase* a, APlaneSetBase* b);

protected:
    APlaneSetBase() = default;
    int mCount = 0;
    uint16_t mMask = 0;
    int mFarthest[kMaxPlanes] = {};
};

} // namespace Vyx::Objects
