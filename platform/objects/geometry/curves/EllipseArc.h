/*
 * Narrows an ellipse to a parameter range, reusing the base's axes and point formula and replacing
 * its sampling and bounding box. Sweep turns the two parameters and the direction into one signed
 * range, which both of those follow.
 */
#pragma once

#include <cmath>

#include "platform/objects/geometry/curves/Ellipse.h"
#include "platform/objects/geometry/curves/PrimitiveEnums.h"

namespace Vyx::Objects
{
// The part of an ellipse between two parameters (radians, as in Ellipse),
// taken counter-clockwise about the normal from start to end, or clockwise
// for eArcClockwise. An open curve.
template <class T> class EllipseArc : public Ellipse<T>
{
public:
    EllipseArc() = default;
    EllipseArc(const vec3<T>& center, const vec3<T>& majorAxis, const vec3<T>& normal, T majorRadius,
               T minorRadius, T start, T end, EArcType type = eArcCounterClockwise)
        : Ellipse<T>(center, majorAxis, normal, majorRadius, minorRadius), mStart(start), mEnd(end),
          mType(type)
    {
    }
    EllipseArc(const EllipseArc& other) = default;
    EllipseArc& operator=(const EllipseArc& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"EllipseArc<float>" : u"EllipseArc<double>");
        return id;
    }
    // Also answers to the ids of Ellipse and its bases, so code that asks for an ellipse may
    // receive an arc and should rely on the virtual methods.
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Ellipse<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"EllipseArc");
        return name;
    }

    T StartAngle() const { return mStart; }
    void StartAngle(T a) { mStart = a; }
    T EndAngle() const { return mEnd; }
    void EndAngle(T a) { mEnd = a; }
    EArcType ArcType() const { return mType; }
    // Overrides the ellipse's true, so ActiveCount needs only 2 samples at least, not 4.
    bool IsClosed() const override { return false; }
    bool HasFiniteData() const override
    {
        return Ellipse<T>::HasFiniteData() && this->Finite(mStart) && this->Finite(mEnd);
    }

    // The signed sweep from start to end in the arc's direction (0 to 2 pi).
    double Sweep() const
    {
        double s = double(mEnd) - double(mStart);
        // Measuring along the arc's own direction lets one reduction serve both types. From 0 to
        // 90 degrees the sweep is 90 counter-clockwise; clockwise, -90 wraps to 270 and is
        // returned as -270.
        if (mType == eArcClockwise)
            s = -s;
        s = std::fmod(s, CurveMath::kTwoPi);
        // Zero is included so that equal start and end parameters mean a whole turn, not an empty
        // arc.
        if (s <= 0.0)
            s += CurveMath::kTwoPi;
        return mType == eArcClockwise ? -s : s;
    }

    bool GetSamplePoints(int count, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        points.Clear();
        vec3<T> u, v;
        if (count < 2 || !this->Axes(u, v) || !points.SetCapacity(count))
            return false;
        // Stepping by the signed sweep reaches the end parameter, give or take whole turns, and no
        // closing point is added.
        const double sweep = Sweep();
        for (int i = 0; i < count; ++i)
            points.Add(this->PointAt(double(mStart) + sweep * double(i) / double(count - 1), u, v));
        return true;
    }
    SBox3 BoundingBox() override
    {
        ListOfPoints3D<T> points;
        if (!GetSamplePoints(129, points, nullptr))
            return SBox3();
        SBox3 box = Curve<T>::BoxOf(points.Data(), points.Count());
        // Chords of 1/128 of the sweep stay this close to the arc.
        const double r = std::fmax(double(this->MajorRadius()), double(this->MinorRadius()));
        // The ellipse is a circle of the larger radius squeezed along one axis, which cannot widen
        // the gap between chord and arc, so that circle's gap is enough. For radii 2 and 1 and a
        // half turn it is about 0.00015.
        box.Enlarge(r * (1.0 - std::cos(std::fabs(Sweep()) / 256.0)));
        return box;
    }

private:
    T mStart = T(0);
    T mEnd = T(3.14159265358979323846);
    EArcType mType = eArcCounterClockwise;
};

} // namespace Vyx::Objects
