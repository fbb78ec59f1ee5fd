#pragma once

#include <map>
#include <mutex>
#include <tuple>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/Matrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class SharedMatrix;
class ALocaleStrategy;

// A coordinate locale for large coordinates: coordinates "in a locale" are
// relative to its origin (world = local + origin). Locales are compared by
// pointer; a null locale is world space (origin 0).
class VYX_OBJECTS_API ALocale : public ARefCounted
{
public:
    ALocale() = default;
    explicit ALocale(const vec3<double>& origin, ALocaleStrategy* strategy = nullptr)
        : mOrigin(origin), mStrategy(strategy)
    {
    }

    static UString* InterfaceID();
    void* GetInterface(UString* id) override;
    UString* ClassName() override;

    const vec3<double>& Origin() const { return mOrigin; }
    // The strategy that made this locale (null for a free-standing one).
    ALocaleStrategy* Strategy() const { return mStrategy; }
    // The float matrix, relative to this locale, of a double matrix m (row
    // vectors, m.at(r, c) = element (r + 1, c + 1)) applied after a
    // translation by `origin`: rows 1 to 3 are m's, row 4 is
    // (origin, 1) x m minus this locale's origin, in double, stored as floats.
    ADevMatrix ComputeMatrix(const mat4<double>& m, const vec3<double>& origin) const;

private:
    vec3<double> mOrigin{0.0, 0.0, 0.0};
    ALocaleStrategy* mStrategy = nullptr;
};

} // namespace Vyx::Objects
