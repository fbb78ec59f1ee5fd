#pragma once

#include "platform/objects/geometry/Polyline.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
namespace GeometryValues
{
// "IsClosed", "Count" and "PointList" of a polyline, for the polyline node
// and the polyline serializers alike.
template <class T>
void WritePolyline(IContainer* c, const Objects::Polyline<T>& line, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(c, u"IsClosed", line.Closed(), ctx);
    const int count = line.Count();
    GeneralSerializer::SetProperty(c, u"Count", count, ctx);
    GeneralSerializer::SetProperty(c, u"PointList", reinterpret_cast<const T*>(line.Points()), 3 * count,
                                   ctx);
}

// Reads the three values into the polyline. The count is checked against
// the points actually stored (the property's numbers, or what is left of the
// stream) before the point list is sized from it; a point list longer than
// the count gives its first points.
template <class T> bool ReadPolyline(IContainer* c, Objects::Polyline<T>& line, SerializationContext& ctx)
{
    bool closed = line.Closed();
    if (!Read(c, u"IsClosed", closed, ctx))
        return false;
    using Data::data::metadata::IPrimitive;
    IPrimitive* points = ctx.mReadStream || !c ? nullptr : c->property(u"PointList");
    if (points && points->type() != GeneralSerializer::CodeOf<T>())
    {
        GeneralSerializer::BadInput(ctx, "A stored point list has the wrong type.", u"PointList");
        return false;
    }
    const size_t stored = points ? points->count() / 3 : 0;
    const int room = ctx.mReadStream ? StreamRoom(ctx, 3 * sizeof(T))
                                     : static_cast<int>(stored > 0x7fffffff ? 0x7fffffff : stored);
    int count = 0;
    if (!ReadCount(c, u"Count", count, room, ctx))
        return false;
    if (!line.SetCount(count))
    {
        GeneralSerializer::BadInput(ctx, "A polyline's points cannot be held.", u"Count");
        return false;
    }
    if (count > 0)
    {
        T* out = reinterpret_cast<T*>(line.Points());
        const bool ok = ctx.mReadStream ? GeneralSerializer::GetProperty(c, u"PointList", out, 3 * count,
                                                                         ctx) == eSerializerSuccess
                                        : points->get(out, static_cast<size_t>(3 * count));
        if (!ok)
            return false;
    }
    line.Closed(closed);
    return true;
}
} // namespace GeometryValues
} // namespace Serialization
} // namespace Vyx
