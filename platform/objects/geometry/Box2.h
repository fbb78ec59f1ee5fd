#pragma once

#include "platform/objects/math/Vector.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// A two-dimensional float box: minimum x, minimum y, maximum x, maximum y.
// The default box is empty: (2e30, 2e30, -2e30, -2e30).
struct VYX_OBJECTS_API _Box2
{
    static constexpr float kEmpty = 2e30f;
    vec2<float> mMin{kEmpty, kEmpty};
    vec2<float> mMax{-kEmpty, -kEmpty};

    _Box2() = default;
    _Box2(float minX, float minY, float maxX, float maxY) : mMin{minX, minY}, mMax{maxX, maxY} {}
    bool IsEmpty() const { return mMin.x > mMax.x || mMin.y > mMax.y; }
    void Clear() { *this = _Box2(); }
    void Include(const vec2<float>& p);
    void Include(const _Box2& other);
    float Width() const { return IsEmpty() ? 0.0f : mMax.x - mMin.x; }
    float Height() const { return IsEmpty() ? 0.0f : mMax.y - mMin.y; }
    bool operator==(const _Box2& o) const
    {
        return mMin.x == o.mMin.x && mMin.y == o.mMin.y && mMax.x == o.mMax.x && mMax.y == o.mMax.y;
    }
};

} // namespace Vyx::Objects
