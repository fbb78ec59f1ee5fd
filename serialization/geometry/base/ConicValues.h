#pragma once

#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/curves/CircleArc.h"
#include "platform/objects/geometry/curves/Ellipse.h"
#include "platform/objects/geometry/curves/EllipseArc.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
namespace GeometryValues
{
// The arrays of circles and circular arcs, doubles in both precisions:
// float values are widened exactly and narrowed back.

template <class T> void CircleValues(const Objects::Circle<T>& circle, double* v)
{
    const vec3<T>& c = circle.Center();
    const vec3<T>& n = circle.Norm();
    const double values[7] = {double(circle.Radius()),
                              double(c.x),
                              double(c.y),
                              double(c.z),
                              double(n.x),
                              double(n.y),
                              double(n.z)};
    for (int i = 0; i < 7; ++i)
        v[i] = values[i];
}

template <class T> void ApplyCircleValues(Objects::Circle<T>& circle, const double* v)
{
    circle.Radius(T(v[0]));
    circle.Center({T(v[1]), T(v[2]), T(v[3])});
    circle.Norm({T(v[4]), T(v[5]), T(v[6])});
}

// The arc runs from its start point about its normal through its angle, so
// its first angle is 0 and its second the arc's angle; its radius is the
// distance of the start point from the centre.
template <class T> void ArcValues(const Objects::CircleArc<T>& arc, double* v)
{
    const vec3<T>& c = arc.Center();
    const vec3<T>& n = arc.Norm();
    const vec3<T>& s = arc.StartPoint();
    const double values[12] = {double(arc.Radius()), double(c.x), double(c.y), double(c.z),
                               double(n.x),          double(n.y), double(n.z), 0.0,
                               double(arc.Angle()),  double(s.x), double(s.y), double(s.z)};
    for (int i = 0; i < 12; ++i)
        v[i] = values[i];
}

// The arc from the centre, start point, normal and the two angles; the
// radius the array repeats is the start point's distance already. The
// curve's own values (sampling, interval) are kept.
template <class T> void ApplyArcValues(Objects::CircleArc<T>& arc, const double* v)
{
    Objects::CircleArc<T> made({T(v[1]), T(v[2]), T(v[3])}, {T(v[9]), T(v[10]), T(v[11])},
                               {T(v[4]), T(v[5]), T(v[6])}, T(v[8] - v[7]));
    static_cast<Objects::Curve<T>&>(made) = static_cast<const Objects::Curve<T>&>(arc);
    arc = made;
}

// The ellipse's values as the readers take them; the radii are 0 and the
// vectors those of the provisional ellipse until read.
template <class T> struct EllipseKeys
{
    vec3<T> center{T(0), T(0), T(0)};
    T majorRadius = T(0);
    T minorRadius = T(0);
    vec3<T> majorAxis{T(1), T(1), T(1)};
    vec3<T> minorAxis{T(0), T(0), T(0)};
    T startAngle = T(0);
    T endAngle = T(0);

    static EllipseKeys Of(const Objects::Ellipse<T>& e)
    {
        EllipseKeys k;
        k.center = e.Center();
        k.majorRadius = e.MajorRadius();
        k.minorRadius = e.MinorRadius();
        k.majorAxis = e.MajorAxis();
        k.minorAxis = e.MinorAxis();
        return k;
    }

    // The keys in the order given, each as it is stored.
    template <size_t N> bool Read(IContainer* c, const wchar* const (&order)[N], SerializationContext& ctx)
    {
        for (const wchar* key : order)
        {
            const std::u16string_view k(key);
            const bool ok = k == u"Center"        ? ReadVector(c, key, center, ctx)
                            : k == u"MajorRadius" ? GeometryValues::Read(c, key, majorRadius, ctx)
                            : k == u"MinorRadius" ? GeometryValues::Read(c, key, minorRadius, ctx)
                            : k == u"MajorAxis"   ? ReadVector(c, key, majorAxis, ctx)
                            : k == u"MinorAxis"   ? ReadVector(c, key, minorAxis, ctx)
                            : k == u"StartAngle"  ? GeometryValues::Read(c, key, startAngle, ctx)
                                                  : GeometryValues::Read(c, key, endAngle, ctx);
            if (!ok)
                return false;
        }
        return true;
    }

    template <size_t N>
    void Write(IContainer* c, const wchar* const (&order)[N], SerializationContext& ctx) const
    {
        for (const wchar* key : order)
        {
            const std::u16string_view k(key);
            if (k == u"Center")
                GeneralSerializer::SetProperty(c, key, &center, ctx);
            else if (k == u"MajorRadius")
                GeneralSerializer::SetProperty(c, key, majorRadius, ctx);
            else if (k == u"MinorRadius")
                GeneralSerializer::SetProperty(c, key, minorRadius, ctx);
            else if (k == u"MajorAxis")
                GeneralSerializer::SetProperty(c, key, &majorAxis, ctx);
            else if (k == u"MinorAxis")
                GeneralSerializer::SetProperty(c, key, &minorAxis, ctx);
            else if (k == u"StartAngle")
                GeneralSerializer::SetProperty(c, key, startAngle, ctx);
            else
                GeneralSerializer::SetProperty(c, key, endAngle, ctx);
        }
    }

    // Applies the values: the major axis first, then the minor axis turns
    // the plane to hold both.
    void Apply(Objects::Ellipse<T>& e) const
    {
        e.Center(center);
        e.MajorRadius(majorRadius);
        e.MinorRadius(minorRadius);
        e.MajorAxis(majorAxis);
        e.MinorAxis(minorAxis);
    }

    // The arc's angles as stored.
    void ApplyAngles(Objects::EllipseArc<T>& arc) const
    {
        arc.StartAngle(startAngle);
        arc.EndAngle(endAngle);
    }

    // The arc's angles, the end raised by whole turns above the start; false
    // (reported) for an end angle no number of turns brings there.
    bool ApplyRaisedAngles(Objects::EllipseArc<T>& arc, SerializationContext& ctx) const
    {
        T end = endAngle;
        if (!RaiseEndAngle(startAngle, end))
        {
            GeneralSerializer::BadInput(ctx, "An arc's end angle is not a finite angle near its start angle.",
                                        u"EndAngle");
            return false;
        }
        arc.StartAngle(startAngle);
        arc.EndAngle(end);
        return true;
    }
};

} // namespace GeometryValues
} // namespace Serialization
} // namespace Vyx
