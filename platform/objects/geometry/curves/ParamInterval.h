#pragma once

#include "platform/objects/math/Vector.h"

namespace Vyx::Objects
{
// The parameter range of a curve: its lower and upper bound.
template <class T> class ParamInterval
{
public:
    ParamInterval() = default;
    ParamInterval(T lower, T upper) : mLower(lower), mUpper(upper) {}

    vec2<T> LowerUpper() const { return {mLower, mUpper}; }
    void LowerUpper(const vec2<T>& range)
    {
        mLower = range.x;
        mUpper = range.y;
    }
    T Lower() const { return mLower; }
    T Upper() const { return mUpper; }

private:
    T mLower = T(0);
    T mUpper = T(1);
};

} // namespace Vyx::Objects
