#pragma once

#include "platform/objects/math/Vector.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A float box: minimum corner, then maximum corner. The default box is empty
// (minimum 2e30, maximum -2e30).
struct VYX_OBJECTS_API Box3
{
    static constexpr float kEmpty = 2e30f;
    vec3<float> mMin{kEmpty, kEmpty, kEmpty};
    vec3<float> mMax{-kEmpty, -kEmpty, -kEmpty};

    Box3() = default;
    Box3(const vec3<float>& minimum, const vec3<float>& maximum) : mMin(minimum), mMax(maximum) {}
    bool IsEmpty() const { return mMin.x > mMax.x || mMin.y > mMax.y || mMin.z > mMax.z; }
    void Clear() { *this = Box3(); }
    void Include(const vec3<float>& p);
    void Include(const Box3& other);
};

} // namespace Vyx::Objects
