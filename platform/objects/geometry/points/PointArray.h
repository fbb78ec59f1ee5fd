#pragma once

#include <vector>

#include "platform/objects/geometry/points/Point.h"

namespace Vyx::Objects
{
// A set of points in order. Its geometry offset is its first point ((0, 0, 0)
// when empty); it samples as a point list.
template <class T> class PointArray : public APrimitive
{
public:
    PointArray() = default;
    // A set holding a copy of one point.
    explicit PointArray(const Point<T>& point) : mPoints{point.Position()} {}
    PointArray(const vec3<T>* points, int count)
    {
        if (points && count > 0)
            mPoints.assign(points, points + count);
    }
    PointArray(const PointArray& other) : APrimitive(other), mPoints(other.mPoints) {}
    PointArray& operator=(const PointArray& other)
    {
        APrimitive::operator=(other);
        mPoints = other.mPoints;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"PointArray<float>" : u"PointArray<double>");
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
        static UString* const name = Intern(u"PointArray");
        return name;
    }

    int Count() const { return int(mPoints.size()); }
    // The point at i; i must be below Count().
    const vec3<T>& Position(int i) const { return mPoints[size_t(i)]; }
    void Position(int i, const vec3<T>& p) { mPoints[size_t(i)] = p; }
    const vec3<T>* Data() const { return mPoints.data(); }
    void Add(const vec3<T>& p) { mPoints.push_back(p); }
    void Add(const Point<T>& p) { mPoints.push_back(p.Position()); }
    void Clear() { mPoints.clear(); }

    // The box over every point; the cleared box for none.
    SBox3 BoundingBox() override
    {
        SBox3 box;
        for (const vec3<T>& p : mPoints)
            box.IncludePoint(vec3<double>{double(p.x), double(p.y), double(p.z)});
        return box;
    }
    vec3<double> GeometryOffset() override
    {
        if (mPoints.empty())
            return {0.0, 0.0, 0.0};
        const vec3<T>& p = mPoints.front();
        return {double(p.x), double(p.y), double(p.z)};
    }
    EPrimitiveType PrimitiveType(APrimitiveContext*) override { return EPRIMITIVE_POINTLIST; }
    bool ActiveSamplingCount(ListOfInts& counts, APrimitiveContext*) override { return counts.Add(Count()); }
    // Every point in order, relative to the context's offset when its offset
    // flag is set.
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder*, ListOfInts&,
                      APrimitiveContext* ctx) override
    {
        if (!vb)
            return false;
        const vec3<double> o = ctx && ctx->OffsetFlag() ? ctx->Offset() : vec3<double>{0.0, 0.0, 0.0};
        for (const vec3<T>& p : mPoints)
            if (vb->AddPosition(double(p.x) - o.x, double(p.y) - o.y, double(p.z) - o.z) < 0)
                return false;
        return true;
    }

private:
    std::vector<vec3<T>> mPoints;
};

} // namespace Vyx::Objects
