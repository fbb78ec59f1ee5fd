/*
 * Writes and reads a surface's two sampling counts and two parameter intervals, with the keys in
 * the same order both ways. Reading applies nothing to the surface until all four values have been
 * read.
 */
#pragma once

#include "platform/objects/geometry/surfaces/Surface.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
namespace GeometryValues
{
// The four values every surface carries, written by the surface-node and
// the surface serializers alike.
template <class T> void WriteSurface(IContainer* c, Objects::Surface<T>& s, SerializationContext& ctx)
{
    GeneralSerializer::SetProperty(c, u"SamplingU", s.SamplingCountU(), ctx);
    GeneralSerializer::SetProperty(c, u"SamplingV", s.SamplingCountV(), ctx);
    // The address is taken of what IntervalU returns, so the getter has to return a reference; a
    // returned copy would not compile here.
    GeneralSerializer::SetProperty(c, u"IntervalU", &s.IntervalU(), ctx);
    GeneralSerializer::SetProperty(c, u"IntervalV", &s.IntervalV(), ctx);
}

template <class T> bool ReadSurface(IContainer* c, Objects::Surface<T>& s, SerializationContext& ctx)
{
    // Starting from the surface's present values lets a key that leaves its local untouched keep
    // the old setting.
    int u = s.SamplingCountU(), v = s.SamplingCountV();
    vec2<T> iu = s.IntervalU(), iv = s.IntervalV();
    if (!Read(c, u"SamplingU", u, ctx) || !Read(c, u"SamplingV", v, ctx) ||
        !ReadVector(c, u"IntervalU", iu, ctx) || !ReadVector(c, u"IntervalV", iv, ctx))
        return false;
    s.SamplingCountU(u);
    s.SamplingCountV(v);
    s.IntervalU(iu);
    s.IntervalV(iv);
    return true;
}
} // namespace GeometryValues
} // namespace Serialization
} // namespace Vyx
