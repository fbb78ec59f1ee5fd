#pragma once

#include <map>
#include <mutex>
#include <tuple>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Matrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class ALocale;
class SharedMatrix;

// Re-expresses matrices, boxes and points between locales. A matrix "in
// locale L" maps its input space to coordinates relative to L; every null
// locale is world space.
//
// A strategy object also chooses locales: its default places a position in
// the cell of a cubic grid (edge GridSize(), 65536 by default) and answers
// the locale whose origin is that cell's corner, or null (world space) for
// the cell at the world origin. Its locales live as long as the strategy.
class VYX_OBJECTS_API ALocaleStrategy
{
public:
    explicit ALocaleStrategy(double gridSize = 65536.0);
    virtual ~ALocaleStrategy();
    ALocaleStrategy(const ALocaleStrategy&) = delete;
    ALocaleStrategy& operator=(const ALocaleStrategy&) = delete;

    double GridSize() const { return mGridSize; }
    // The locale for a node with double matrix m and geometry origin.
    virtual ALocale* ComputeLocale(const mat4<double>& m, const vec3<double>& origin);
    // The locale for an offset, and the offset relative to it.
    virtual ALocale* OffsetLocale(const vec3<double>& offset, vec3<double>& converted);
    // The locale of the grid cell that holds a world position.
    ALocale* LocaleAt(const vec3<double>& position);

    // The origin of a locale (0 for null).
    static vec3<double> OriginOf(const ALocale* locale);

    // The matrix m (in locale mLocale; null m = identity) followed by parent
    // (in locale parentLocale; null parent = identity). The result is in
    // `resultLocale`, which is parentLocale when there is a parent, else
    // mLocale.
    static ADevMatrix Multiply(const ADevMatrix* m, const ALocale* mLocale, const ADevMatrix* parent,
                               const ALocale* parentLocale, const ALocale*& resultLocale);
    // The same as a new shared matrix (count 0; null when memory is short).
    static SharedMatrix* Multiply(const SharedMatrix* m, ALocale* mLocale, const SharedMatrix* parent,
                                  ALocale* parentLocale, ALocale** resultLocale);

    // The matrix (whose output is relative to `from`) re-expressed so that
    // its output is relative to `to`.
    static ADevMatrix CalculateTransform(const ADevMatrix& matrix, const ALocale* from, const ALocale* to);
    static SharedMatrix* CalculateTransform(const SharedMatrix* matrix, const ALocale* from,
                                            const ALocale* to);

    // Moves a box from `from`-relative to `to`-relative coordinates (null =
    // world). An empty box stays empty.
    static SBox3& TransformBox(SBox3& box, const ALocale* from, const ALocale* to);

    // The inverse of w (in `locale`): it maps world coordinates back to w's
    // input space; its locale is world space (null).
    static ADevMatrix Invert(const ADevMatrix& w, const ALocale* locale, const ALocale*& resultLocale);

    // A point from `from`-relative to `to`-relative coordinates.
    static vec3<double> TransformPoint(const vec3<double>& p, const ALocale* from, const ALocale* to);
    static vec3<float> TransformPoint(const vec3<float>& p, const ALocale* from, const ALocale* to);

private:
    double mGridSize;
    std::mutex mMutex;
    std::map<std::tuple<long long, long long, long long>, ALocale*> mLocales;
};

} // namespace Vyx::Objects
