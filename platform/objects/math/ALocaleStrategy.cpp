/*
 * Picks a locale for a world position by dividing space into cubic cells, and moves matrices,
 * boxes and points between locales by the difference of their origins. ComputeLocale and
 * OffsetLocale leave the choice to LocaleAt, which creates a cell's locale on first use and keeps
 * it in a table under a mutex. The conversion functions are static and need no strategy object.
 */
#include "platform/objects/math/ALocaleStrategy.h"

#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{

// Zero, negative, infinite and NaN sizes fall back to the default, so LocaleAt can divide by the
// size.
ALocaleStrategy::ALocaleStrategy(double gridSize)
    : mGridSize(gridSize > 0.0 && std::isfinite(gridSize) ? gridSize : 65536.0)
{
}

ALocaleStrategy::~ALocaleStrategy()
{
    for (auto& [cell, locale] : mLocales)
        locale->ReleaseRef();
}

// The caller gets a borrowed pointer: no reference is added for it, and the table's own one is
// released in the destructor.
ALocale* ALocaleStrategy::LocaleAt(const vec3<double>& position)
{
    double c[3];
    for (int a = 0; a < 3; ++a)
    {
        // Floor, not truncation, keeps negative positions in their own cells: with edge 65536,
        // 70000 gives cell 1 and -10 gives cell -1, where truncation would put -10 in cell 0.
        double v = std::floor(position[a] / mGridSize);
        // Positions beyond any sensible range stay in world space.
        if (!std::isfinite(v) || std::fabs(v) > 9.0e15)
            return nullptr;
        c[a] = v;
    }
    if (c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0)
        return nullptr;
    auto key = std::make_tuple((long long)c[0], (long long)c[1], (long long)c[2]);
    // Held over both lookup and insertion, so two threads asking for the same new cell get one
    // locale; a second one would compare as different by pointer.
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mLocales.find(key);
    if (it != mLocales.end())
        return it->second;
    ReturnPtr<ALocale> locale =
        MakeShared<ALocale>(vec3<double>{c[0] * mGridSize, c[1] * mGridSize, c[2] * mGridSize}, this);
    if (locale.IsNull())
        return nullptr;
    try
    {
        mLocales.emplace(key, locale.Get());
    }
    catch (...)
    {
        // Out of memory: the position stays in world space; the new locale
        // goes with its only reference and nothing held is touched.
        return nullptr;
    }
    // The table keeps the reference.
    return locale.Detach();
}

ALocale* ALocaleStrategy::ComputeLocale(const mat4<double>& m, const vec3<double>& origin)
{
    // Where the geometry origin lands in world space, by the same sum that ALocale::ComputeMatrix
    // uses for row 4, so that row comes out small relative to the locale chosen here.
    vec3<double> p;
    for (int c = 0; c < 3; ++c)
        p[c] = ((origin.x * m.at(0, c) + origin.y * m.at(1, c)) + origin.z * m.at(2, c)) + m.at(3, c);
    return LocaleAt(p);
}

ALocale* ALocaleStrategy::OffsetLocale(const vec3<double>& offset, vec3<double>& converted)
{
    ALocale* locale = LocaleAt(offset);
    vec3<double> o = OriginOf(locale);
    // With edge 65536, an offset of (70000, -10, 0) picks the origin (65536, -65536, 0) and
    // becomes (4464, 65526, 0).
    converted = {offset.x - o.x, offset.y - o.y, offset.z - o.z};
    return locale;
}

vec3<double> ALocaleStrategy::OriginOf(const ALocale* locale)
{
    return locale ? locale->Origin() : vec3<double>{0.0, 0.0, 0.0};
}

namespace
{
// The shift that moves `from`-relative coordinates to `to`-relative ones.
vec3<double> Shift(const ALocale* from, const ALocale* to)
{
    if (from == to)
        return {0.0, 0.0, 0.0};
    vec3<double> a = ALocaleStrategy::OriginOf(from);
    vec3<double> b = ALocaleStrategy::OriginOf(to);
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

bool IsZero(const vec3<double>& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}
} // namespace

ADevMatrix ALocaleStrategy::CalculateTransform(const ADevMatrix& matrix, const ALocale* from,
                                               const ALocale* to)
{
    vec3<double> s = Shift(from, to);
    ADevMatrix r = matrix;
    // The matrix's output is what moves, so the shift is applied after it; a zero shift leaves the
    // elements untouched.
    if (!IsZero(s))
        r.Offset(float(s.x), float(s.y), float(s.z));
    return r;
}

SharedMatrix* ALocaleStrategy::CalculateTransform(const SharedMatrix* matrix, const ALocale* from,
                                                  const ALocale* to)
{
    ADevMatrix m = matrix ? matrix->Matrix() : ADevMatrix();
    return new SharedMatrix(CalculateTransform(m, from, to));
}

ADevMatrix ALocaleStrategy::Multiply(const ADevMatrix* m, const ALocale* mLocale, const ADevMatrix* parent,
                                     const ALocale* parentLocale, const ALocale*& resultLocale)
{
    ADevMatrix first = m ? *m : ADevMatrix();
    if (!parent)
    {
        resultLocale = mLocale;
        return first;
    }
    // m's output is relative to mLocale; the parent takes world-aligned input,
    // so bring m's output back to world coordinates first.
    vec3<double> s = OriginOf(mLocale);
    if (!IsZero(s))
        first.Offset(float(s.x), float(s.y), float(s.z));
    resultLocale = parentLocale;
    return ADevMatrix::Multiply(first, *parent);
}

SharedMatrix* ALocaleStrategy::Multiply(const SharedMatrix* m, ALocale* mLocale, const SharedMatrix* parent,
                                        ALocale* parentLocale, ALocale** resultLocale)
{
    const ALocale* locale = nullptr;
    ADevMatrix r = Multiply(m ? &m->Matrix() : nullptr, mLocale, parent ? &parent->Matrix() : nullptr,
                            parentLocale, locale);
    // The pointer is one of the two non-const arguments, so the cast only restores what the caller
    // passed.
    if (resultLocale)
        *resultLocale = const_cast<ALocale*>(locale);
    return new SharedMatrix(r);
}

SBox3& ALocaleStrategy::TransformBox(SBox3& box, const ALocale* from, const ALocale* to)
{
    vec3<double> s = Shift(from, to);
    if (!IsZero(s))
        box.TranslateBy(s);
    return box;
}

ADevMatrix ALocaleStrategy::Invert(const ADevMatrix& w, const ALocale* locale, const ALocale*& resultLocale)
{
    // w maps input -> coordinates relative to locale; world = that + origin.
    // The inverse first removes the origin, then undoes w.
    ADevMatrix shift;
    vec3<double> o = OriginOf(locale);
    shift.Offset(float(-o.x), float(-o.y), float(-o.z));
    resultLocale = nullptr;
    // With origin x 65536 and w a translation by 5, input 1 is world 65542; the shift gives 6 and
    // the inverse 1. A singular w counts as the identity here, so only the shift remains.
    return ADevMatrix::Multiply(shift, ADevMatrix::Invert(w));
}

vec3<double> ALocaleStrategy::TransformPoint(const vec3<double>& p, const ALocale* from, const ALocale* to)
{
    vec3<double> s = Shift(from, to);
    return {p.x + s.x, p.y + s.y, p.z + s.z};
}

vec3<float> ALocaleStrategy::TransformPoint(const vec3<float>& p, const ALocale* from, const ALocale* to)
{
    // Widened so the shift is added in double; only the result is rounded to float.
    vec3<double> r = TransformPoint(vec3<double>{p.x, p.y, p.z}, from, to);
    return {float(r.x), float(r.y), float(r.z)};
}

} // namespace Vyx::Objects
