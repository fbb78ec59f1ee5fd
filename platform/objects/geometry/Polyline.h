#pragma once

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
// A list of points, contiguous in memory.
template <class T> class ListOfPoints3D : public _ArrayList<vec3<T>>
{
public:
    ListOfPoints3D() = default;
    explicit ListOfPoints3D(int capacity) : _ArrayList<vec3<T>>(capacity) {}
};

// A polyline: its points in order and whether it is closed (the last point
// joins the first).
template <class T> class Polyline : public ARefCounted, public IClone
{
public:
    Polyline() = default;
    Polyline(const ListOfPoints3D<T>& points, bool closed) : mPoints(points), mClosed(closed) {}
    Polyline(const Polyline& other)
        : ARefCounted(other), IClone(), mPoints(other.mPoints), mClosed(other.mClosed)
    {
    }
    Polyline& operator=(const Polyline& other)
    {
        mPoints = other.mPoints;
        mClosed = other.mClosed;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"Polyline<float>" : u"Polyline<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return ARefCounted::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    IClone* Clone() override { return new Polyline(*this); }

    int Count() const { return mPoints.Count(); }
    // Grows or cuts the point list; new points are (0, 0, 0). False when the
    // list cannot grow.
    bool SetCount(int count)
    {
        if (count < 0)
            return false;
        int old = mPoints.Count();
        if (count > mPoints.Capacity() && !mPoints.SetCapacity(count))
            return false;
        mPoints.SetCount(count);
        for (int i = old; i < count; ++i)
            mPoints.Data()[i] = vec3<T>{T(0), T(0), T(0)};
        return true;
    }
    vec3<T>* Points() { return mPoints.Data(); }
    const vec3<T>* Points() const { return mPoints.Data(); }
    ListOfPoints3D<T>& PointList() { return mPoints; }
    const ListOfPoints3D<T>& PointList() const { return mPoints; }
    bool Closed() const { return mClosed; }
    void Closed(bool closed) { mClosed = closed; }

private:
    ListOfPoints3D<T> mPoints;
    bool mClosed = false;
};

} // namespace Vyx::Objects
