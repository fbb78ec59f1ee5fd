#pragma once

#include <cmath>

#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IIndexBufferBuilder.h"
#include "platform/objects/spatial/IVertexBufferBuilder.h"

namespace Vyx::Objects
{
// A solid rectangular box of a centre, three axes and three lengths (the
// full edge lengths along the axes, stored as absolute values). The axes
// are made orthonormal: the first is kept in direction, the second is made
// perpendicular to it in the plane of the two, the third is their cross
// product turned to the side of the given third. Axes that are zero or
// parallel (or a third in the plane of the other two) are reported once and
// make an empty box; so does a length of 0, unreported. It samples its 8
// corners with 12 triangles, each corner's normal pointing away from the
// centre, at every level of detail.
template <class T> class Box : public APrimitive
{
public:
    static constexpr uint32_t kPositionChannel = 0x1;
    static constexpr uint32_t kNormalChannel = 0x2;

    Box() = default;
    Box(const vec3<T>& center, const vec3<T>& axis0, const vec3<T>& axis1, const vec3<T>& axis2, T length0,
        T length1, T length2)
    {
        Set(center, axis0, axis1, axis2, length0, length1, length2);
    }
    Box(const Box& other)
        : APrimitive(other), mCenter(other.mCenter), mAxes{other.mAxes[0], other.mAxes[1], other.mAxes[2]},
          mLengths{other.mLengths[0], other.mLengths[1], other.mLengths[2]}, mValid(other.mValid)
    {
    }
    Box& operator=(const Box& other)
    {
        APrimitive::operator=(other);
        mCenter = other.mCenter;
        for (int k = 0; k < 3; ++k)
        {
            mAxes[k] = other.mAxes[k];
            mLengths[k] = other.mLengths[k];
        }
        mValid = other.mValid;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Box<float>" : u"Box<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return APrimitive::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"Box");
        return name;
    }

    // Replaces the box; false (and a report) for axes that are zero or
    // parallel. The centre and lengths are kept either way.
    bool Set(const vec3<T>& center, const vec3<T>& axis0, const vec3<T>& axis1, const vec3<T>& axis2,
             T length0, T length1, T length2)
    {
        mCenter = center;
        mLengths[0] = std::fabs(length0);
        mLengths[1] = std::fabs(length1);
        mLengths[2] = std::fabs(length2);
        const vec3<double> a = ShapeMath::Wide(axis0), b = ShapeMath::Wide(axis1), c = ShapeMath::Wide(axis2);
        const double la = CurveMath::Length(a), lb = CurveMath::Length(b), lc = CurveMath::Length(c);
        const vec3<double> x = CurveMath::Unit(a);
        const vec3<double> y = CurveMath::Unit(CurveMath::Sub(b, CurveMath::Scale(x, CurveMath::Dot(b, x))));
        vec3<double> z = CurveMath::Cross(x, y);
        const double side = CurveMath::Dot(z, c);
        mValid = la > 0.0 && lb > 0.0 && lc > 0.0 &&
                 CurveMath::Length(CurveMath::Cross(a, b)) > 1e-9 * la * lb && std::fabs(side) > 1e-9 * lc;
        if (!mValid)
        {
            ObjModel::Error("Invalid box:", "its axes are zero or parallel");
            return false;
        }
        if (side < 0.0)
            z = CurveMath::Scale(z, -1.0);
        mAxes[0] = {T(x.x), T(x.y), T(x.z)};
        mAxes[1] = {T(y.x), T(y.y), T(y.z)};
        mAxes[2] = {T(z.x), T(z.y), T(z.z)};
        return true;
    }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    const vec3<T>& Axis(int k) const { return mAxes[k < 0 ? 0 : (k > 2 ? 2 : k)]; }
    T Length(int k) const { return mLengths[k < 0 ? 0 : (k > 2 ? 2 : k)]; }
    bool IsValid() const { return mValid; }
    // Gives the box back the values it was stored with: as Set, except that
    // axes which already are the orthonormal frame Set makes of them (to
    // rounding) are kept exactly as given, so a stored box comes back bit for
    // bit.
    bool Restore(const vec3<T>& center, const vec3<T>* axes, const T* lengths)
    {
        if (!Set(center, axes[0], axes[1], axes[2], lengths[0], lengths[1], lengths[2]))
            return false;
        const double tolerance = sizeof(T) == sizeof(float) ? 1e-6 : 1e-14;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(double(axes[k].x) - double(mAxes[k].x)) > tolerance ||
                std::fabs(double(axes[k].y) - double(mAxes[k].y)) > tolerance ||
                std::fabs(double(axes[k].z) - double(mAxes[k].z)) > tolerance)
                return true;
        for (int k = 0; k < 3; ++k)
            mAxes[k] = axes[k];
        return true;
    }
    // Whether the box holds any volume to sample or test.
    bool IsEmpty() const
    {
        return !mValid || mLengths[0] <= T(0) || mLengths[1] <= T(0) || mLengths[2] <= T(0);
    }

    uint32_t SupportedChannels() const override { return kPositionChannel | kNormalChannel; }
    EPrimitiveType PrimitiveType(APrimitiveContext*) override { return EPRIMITIVE_TRIANGLELIST; }
    bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext*) override
    {
        return counts.Add(IsEmpty() ? 0 : 8);
    }

    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder* ib, ListOfInts&,
                      APrimitiveContext* ctx) override
    {
        if (!vb || IsEmpty())
            return false;
        vec3<double> c[8];
        Corners(c);
        const vec3<double> o = ctx && ctx->OffsetFlag() ? ctx->Offset() : vec3<double>{0.0, 0.0, 0.0};
        T xyz[24];
        for (int k = 0; k < 8; ++k)
        {
            xyz[3 * k] = T(c[k].x - o.x);
            xyz[3 * k + 1] = T(c[k].y - o.y);
            xyz[3 * k + 2] = T(c[k].z - o.z);
        }
        // Corner k has bit 0 for +axis 0, bit 1 for +axis 1, bit 2 for +axis
        // 2; each face counter-clockwise seen from outside.
        static const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // With a normal channel each face gets four corners of its own that
        // carry the face's normal, so that the box is lit as a box: a shared
        // corner could carry only one direction for its three faces. The
        // first corner (corner 0, the first of face 0 too) tells which.
        const int first = vb->AddPositions(1, xyz);
        if (first < 0)
            return false;
        const bool normals = vb->SetNormal(first, 0.0f, 0.0f, 0.0f);
        if (normals)
        {
            T faceXYZ[72];
            for (int f = 0; f < 6; ++f)
                for (int j = 0; j < 4; ++j)
                    for (int a = 0; a < 3; ++a)
                        faceXYZ[12 * f + 3 * j + a] = xyz[3 * faces[f][j] + a];
            if (vb->AddPositions(23, faceXYZ + 3) != first + 1)
                return false;
            const vec3<double> centre = ShapeMath::Wide(mCenter);
            for (int f = 0; f < 6; ++f)
            {
                vec3<double> middle{0.0, 0.0, 0.0};
                for (int j = 0; j < 4; ++j)
                    middle = CurveMath::Add(middle, CurveMath::Scale(c[faces[f][j]], 0.25));
                const vec3<double> n = CurveMath::Unit(CurveMath::Sub(middle, centre));
                for (int j = 0; j < 4; ++j)
                    if (!vb->SetNormal(first + 4 * f + j, float(n.x), float(n.y), float(n.z)))
                        return false;
            }
        }
        else if (vb->AddPositions(7, xyz + 3) != first + 1)
            return false;
        if (!ib)
            return true;
        const bool left = ctx ? ctx->IsLeftHanded() : GlobalPrimitiveSetting::mIsLeftHanded;
        static const uint32_t ownCorners[6][4] = {{0, 1, 2, 3},     {4, 5, 6, 7},     {8, 9, 10, 11},
                                                  {12, 13, 14, 15}, {16, 17, 18, 19}, {20, 21, 22, 23}};
        uint32_t indices[36];
        for (int f = 0; f < 6; ++f)
        {
            const uint32_t* q = normals ? ownCorners[f] : faces[f];
            uint32_t* out = indices + 6 * f;
            if (left)
            {
                const uint32_t tri[6] = {q[0], q[2], q[1], q[0], q[3], q[2]};
                for (int i = 0; i < 6; ++i)
                    out[i] = tri[i];
            }
            else
            {
                const uint32_t tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
                for (int i = 0; i < 6; ++i)
                    out[i] = tri[i];
            }
        }
        ib->SetPrimitiveType(EPRIMITIVE_TRIANGLELIST);
        return ib->AddIndices(36, indices, uint32_t(first));
    }

    SBox3 BoundingBox() override
    {
        SBox3 box;
        if (IsEmpty())
            return box;
        vec3<double> c[8];
        Corners(c);
        for (const vec3<double>& p : c)
            box.IncludePoint(p);
        return box;
    }
    vec3<double> GeometryOffset() override { return ShapeMath::Wide(mCenter); }

    // The parameters where the ray's line enters and leaves the box, t0 <=
    // t1; false when it misses, for a zero direction or an empty box.
    template <class U> bool Intersect(const Ray<U>& ray, U& t0, U& t1) const
    {
        if (IsEmpty())
            return false;
        const vec3<double> q = CurveMath::Sub(ShapeMath::Wide(ray.Origin()), ShapeMath::Wide(mCenter));
        const vec3<double> d = ShapeMath::Wide(ray.Direction());
        if (CurveMath::Dot(d, d) == 0.0)
            return false;
        double lo = -INFINITY, hi = INFINITY;
        for (int k = 0; k < 3; ++k)
        {
            const vec3<double> a = ShapeMath::Wide(mAxes[k]);
            const double h = 0.5 * double(mLengths[k]);
            if (!ShapeMath::Slab(CurveMath::Dot(q, a), CurveMath::Dot(d, a), -h, h, lo, hi))
                return false;
        }
        if (!std::isfinite(lo) || !std::isfinite(hi))
            return false;
        t0 = U(lo);
        t1 = U(hi);
        return true;
    }

    bool Intersect(const Sphere<T>& sphere) const
    {
        if (IsEmpty())
            return false;
        const vec3<double> q = CurveMath::Sub(ShapeMath::Wide(sphere.Center()), ShapeMath::Wide(mCenter));
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            const double s =
                std::fabs(CurveMath::Dot(q, ShapeMath::Wide(mAxes[k]))) - 0.5 * double(mLengths[k]);
            if (s > 0.0)
                d2 += s * s;
        }
        return std::sqrt(d2) <= double(sphere.Radius());
    }
    bool ContainedIn(const Sphere<T>& sphere) const
    {
        vec3<double> c[8];
        return !IsEmpty() && (Corners(c), ShapeMath::AllInSphere(c, 8, ShapeMath::Wide(sphere.Center()),
                                                                 double(sphere.Radius())));
    }
    bool Intersect(const SBox3& box) const
    {
        if (IsEmpty())
            return false;
        vec3<double> c[8];
        Corners(c);
        const vec3<double> axes[3] = {ShapeMath::Wide(mAxes[0]), ShapeMath::Wide(mAxes[1]),
                                      ShapeMath::Wide(mAxes[2])};
        return ShapeMath::HullMeetsBox(c, 8, axes, 3, axes, 3, box);
    }
    bool ContainedIn(const SBox3& box) const
    {
        vec3<double> c[8];
        return !IsEmpty() && (Corners(c), ShapeMath::AllInBox(c, 8, box));
    }

private:
    void Corners(vec3<double> c[8]) const
    {
        const vec3<double> o = ShapeMath::Wide(mCenter);
        for (int k = 0; k < 8; ++k)
        {
            vec3<double> p = o;
            for (int a = 0; a < 3; ++a)
            {
                const double h = 0.5 * double(mLengths[a]) * ((k >> a) & 1 ? 1.0 : -1.0);
                p = CurveMath::Add(p, CurveMath::Scale(ShapeMath::Wide(mAxes[a]), h));
            }
            c[k] = p;
        }
    }

    vec3<T> mCenter{T(0), T(0), T(0)};
    vec3<T> mAxes[3] = {{T(1), T(0), T(0)}, {T(0), T(1), T(0)}, {T(0), T(0), T(1)}};
    T mLengths[3] = {T(1), T(1), T(1)};
    bool mValid = true;
};

} // namespace Vyx::Objects
