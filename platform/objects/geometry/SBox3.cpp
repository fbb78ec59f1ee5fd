/*
 * Grows, moves, scales, transforms and compares axis-aligned double boxes. The changing methods
 * work in place and return the box itself, so calls can be chained. Emptiness is settled before
 * any corner arithmetic, because the corners of an empty box are inverted and bound nothing. A
 * change of size also leaves mRadius at -1, so that Radius computes it afresh; code that writes
 * mMin or mMax directly has to call ResetRadius itself.
 */
#include "platform/objects/geometry/SBox3.h"

#include <cfloat>
#include <cmath>

#include "platform/objects/geometry/Box3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx::Objects
{
const vec3<double> SBox3::mInfinity{DBL_MAX, DBL_MAX, DBL_MAX};

SBox3::SBox3(const Box3& box)
{
    // A default Box3 marks emptiness with 2e30 corners; Clear puts mInfinity in their place so
    // that the result equals a default SBox3 under operator==.
    if (box.IsEmpty())
    {
        Clear();
        return;
    }
    mMin = {box.mMin.x, box.mMin.y, box.mMin.z};
    mMax = {box.mMax.x, box.mMax.y, box.mMax.z};
}

SBox3& SBox3::IncludePoint(const vec3<double>& p)
{
    // One inverted axis is enough to be empty, so the old corners are replaced, not compared: with
    // x from 0 to 1 but z from 5 to 4, comparing would keep x = 0 after including (9, 9, 9).
    if (IsEmpty())
    {
        mMin = p;
        mMax = p;
    }
    else
        for (int a = 0; a < 3; ++a)
        {
            if (p[a] < mMin[a])
                mMin[a] = p[a];
            if (p[a] > mMax[a])
                mMax[a] = p[a];
        }
    mRadius = -1.0;
    return *this;
}

SBox3& SBox3::IncludePoint(const vec3<float>& p)
{
    return IncludePoint(vec3<double>{p.x, p.y, p.z});
}

SBox3& SBox3::IncludeBox(const SBox3& other)
{
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
    {
        mMin = other.mMin;
        mMax = other.mMax;
        mRadius = -1.0;
        return *this;
    }
    IncludePoint(other.mMin);
    IncludePoint(other.mMax);
    return *this;
}

SBox3& SBox3::Grow(const vec3<double>& amount)
{
    if (IsEmpty())
        return *this;
    for (int a = 0; a < 3; ++a)
    {
        mMin[a] -= amount[a];
        mMax[a] += amount[a];
    }
    mRadius = -1.0;
    return *this;
}

SBox3& SBox3::TransformAndRebox(const ADevMatrix& m)
{
    if (IsEmpty())
        return *this;
    // An affine matrix has (0, 0, 0, 1) as its fourth column, so w stays 1 and needs no divide.
    bool projective = m.M14() != 0.0f || m.M24() != 0.0f || m.M34() != 0.0f || m.M44() != 1.0f;
    if (!projective)
    {
        // Each output coordinate sums one term per input axis, and rounded
        // sums grow with their terms: the smallest (largest) corner takes the
        // smaller (larger) term of each axis, the same values the eight
        // corners give.
        const double row[3][3] = {{m.M11(), m.M12(), m.M13()}, {m.M21(), m.M22(), m.M23()},
                                  {m.M31(), m.M32(), m.M33()}};
        const double shift[3] = {m.M41(), m.M42(), m.M43()};
        vec3<double> lo, hi;
        for (int k = 0; k < 3; ++k)
        {
            double sumLo = 0.0, sumHi = 0.0;
            for (int a = 0; a < 3; ++a)
            {
                // A negative element swaps the ends: x from 2 to 6 times -1 gives -2 and -6, so
                // termLo is -6, and with a shift of 10 and no other terms the result runs from 4
                // to 8.
                const double p = mMin[a] * row[a][k], q = mMax[a] * row[a][k];
                const double termLo = q < p ? q : p, termHi = q > p ? q : p;
                sumLo = a == 0 ? termLo : sumLo + termLo;
                sumHi = a == 0 ? termHi : sumHi + termHi;
            }
            lo[k] = sumLo + shift[k];
            hi[k] = sumHi + shift[k];
        }
        // Not-a-number anywhere: the corners decide, as below.
        if (lo.x == lo.x && lo.y == lo.y && lo.z == lo.z && hi.x == hi.x && hi.y == hi.y && hi.z == hi.z)
        {
            mMin = lo;
            mMax = hi;
            mRadius = -1.0;
            return *this;
        }
    }
    SBox3 out;
    for (int k = 0; k < 8; ++k)
    {
        vec3<double> c = (*this)[k];
        // Summed in the same order as the rows above, so both paths round alike.
        double x = ((c.x * m.M11() + c.y * m.M21()) + c.z * m.M31()) + m.M41();
        double y = ((c.x * m.M12() + c.y * m.M22()) + c.z * m.M32()) + m.M42();
        double z = ((c.x * m.M13() + c.y * m.M23()) + c.z * m.M33()) + m.M43();
        if (projective)
        {
            double w = ((c.x * m.M14() + c.y * m.M24()) + c.z * m.M34()) + m.M44();
            if (w != 0.0)
            {
                double f = 1.0 / w;
                x *= f;
                y *= f;
                z *= f;
            }
        }
        out.IncludePoint(vec3<double>{x, y, z});
    }
    *this = out;
    return *this;
}

SBox3& SBox3::TransformAndRebox(const SharedMatrix* matrix)
{
    if (!matrix)
        return *this;
    return TransformAndRebox(matrix->Matrix());
}

SBox3& SBox3::TranslateBy(const vec3<double>& offset)
{
    if (IsEmpty())
        return *this;
    for (int a = 0; a < 3; ++a)
    {
        mMin[a] += offset[a];
        mMax[a] += offset[a];
    }
    return *this; // the radius does not change
}

SBox3& SBox3::Scale(const vec3<double>& factors)
{
    if (IsEmpty())
        return *this;
    vec3<double> c = Center();
    vec3<double> r = RadiusVector();
    for (int a = 0; a < 3; ++a)
    {
        // The absolute value keeps a negative factor from inverting the box: 2 to 6 scaled by -0.5
        // has centre 4 and half-extent 1, and becomes 3 to 5.
        double h = std::fabs(r[a] * factors[a]);
        mMin[a] = c[a] - h;
        mMax[a] = c[a] + h;
    }
    mRadius = -1.0;
    return *this;
}

double SBox3::LengthByAxis(int axis) const
{
    if (axis < 0 || axis > 2)
        return 0.0;
    return mMax[axis] - mMin[axis];
}

void SBox3::AxisByLength(int axes[3]) const
{
    // Extents (5, 2, 2) give axes 1, 2, 0: the strict comparison never swaps equal lengths.
    axes[0] = 0;
    axes[1] = 1;
    axes[2] = 2;
    // Three elements: a stable insertion sort.
    for (int i = 1; i < 3; ++i)
        for (int j = i; j > 0 && LengthByAxis(axes[j]) < LengthByAxis(axes[j - 1]); --j)
        {
            int t = axes[j];
            axes[j] = axes[j - 1];
            axes[j - 1] = t;
        }
}

int SBox3::CompareBox(const SBox3& other) const
{
    if (other.IsEmpty())
        return -1;
    if (IsEmpty())
        return 1;
    bool containsOther = true;
    bool insideOther = true;
    for (int a = 0; a < 3; ++a)
    {
        if (other.mMin[a] < mMin[a] || other.mMax[a] > mMax[a])
            containsOther = false;
        if (mMin[a] < other.mMin[a] || mMax[a] > other.mMax[a])
            insideOther = false;
    }
    // Equal boxes set both flags; testing this one first returns -1, as no growth is needed.
    if (containsOther)
        return -1;
    return insideOther ? 1 : 0;
}

bool SBox3::Intersects(const SBox3& other) const
{
    // The axis tests alone would let an inverted box through: 5 to 4 against 0 to 10 trips neither
    // comparison.
    if (IsEmpty() || other.IsEmpty())
        return false;
    for (int a = 0; a < 3; ++a)
        if (other.mMax[a] < mMin[a] || other.mMin[a] > mMax[a])
            return false;
    return true;
}

bool SBox3::Contains(const vec3<double>& p) const
{
    if (IsEmpty())
        return false;
    for (int a = 0; a < 3; ++a)
        if (p[a] < mMin[a] || p[a] > mMax[a])
            return false;
    return true;
}

vec3<double> SBox3::operator[](int k) const
{
    // Corner 5 is binary 101: maximum x, minimum y, maximum z.
    return {(k & 1) ? mMax.x : mMin.x, (k & 2) ? mMax.y : mMin.y, (k & 4) ? mMax.z : mMin.z};
}
} // namespace Vyx::Objects
