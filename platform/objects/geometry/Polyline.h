/*
 * Stores points and a closed flag and answers the curve queries directly from them. The closing
 * point is not stored: ActiveCount counts it and GetSamplePoints appends it, so these two must
 * change together, while Count, the bounding box and the finite check use the stored points alone.
 * No result is cached here, so edits made through Points or PointList show in the next query.
 */
#pragma once

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/math/ALocale.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
// A polyline: its points in order and whether it is closed (the last point
// joins the first). As a curve it samples exactly its points, whatever the
// level of detail (a closed one repeats its first point last).
template <class T> class Polyline : public Curve<T>, public IClone
{
public:
    Polyline() = default;
    Polyline(const ListOfPoints3D<T>& points, bool closed) : mPoints(points), mClosed(closed) {}
    Polyline(const Polyline& other)
        : Curve<T>(other), IClone(), mPoints(other.mPoints), mClosed(other.mClosed)
    {
    }
    Polyline& operator=(const Polyline& other)
    {
        Curve<T>::operator=(other);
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
        // Identifiers are compared as pointers, so only the very UString that InterfaceID returns
        // matches; others go on to Curve<T>.
        if (id && id == InterfaceID())
            return this;
        return Curve<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    // A derived class has to override this, as ClipPolyline does, or its clone would be a plain
    // Polyline.
    IClone* Clone() override { return new Polyline(*this); }

    UString* Name() override
    {
        static UString* const name = Intern(sizeof(T) == sizeof(float) ? u"Polyline" : u"PolylineD");
        return name;
    }
    bool IsClosed() const override { return mClosed; }
    bool HasFiniteData() const override
    {
        return this->AllFinite(mPoints.Data(), static_cast<size_t>(mPoints.Count()));
    }
    int ActiveCount(APrimitiveContext*) override
    {
        // The bool adds 1: three points closed give 4, while an empty closed polyline gives 0.
        return mPoints.Count() + (mClosed && mPoints.Count() > 0);
    }
    bool GetSamplePoints(int, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        // Cleared before the empty test, so a false return leaves no old samples; the list passed
        // in must not be this polyline's own PointList.
        points.Clear();
        if (mPoints.Count() == 0)
            return false;
        for (int i = 0; i < mPoints.Count(); ++i)
            points.Add(mPoints.Data()[i]);
        if (mClosed)
            points.Add(mPoints.Data()[0]);
        return true;
    }
    SBox3 BoundingBox() override { return Curve<T>::BoxOf(mPoints.Data(), mPoints.Count()); }
    vec3<double> GeometryOffset() override
    {
        return mPoints.Count() > 0 ? Curve<T>::Widen(mPoints.Data()[0]) : vec3<double>{0.0, 0.0, 0.0};
    }

    int Count() const { return mPoints.Count(); }
    // Grows or cuts the point list; new points are (0, 0, 0). False when the
    // list cannot grow.
    bool SetCount(int count)
    {
        if (count < 0)
            return false;
        // The old count marks where zeroing starts: going from 2 to 5 clears points 2, 3 and 4,
        // and shrinking clears none.
        int old = mPoints.Count();
        if (count > mPoints.Capacity() && !mPoints.SetCapacity(count))
            return false;
        mPoints.SetCount(count);
        for (int i = old; i < count; ++i)
            mPoints.Data()[i] = vec3<T>{T(0), T(0), T(0)};
        return true;
    }
    // Growing the list may move its storage, so fetch this pointer again after SetCount.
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
