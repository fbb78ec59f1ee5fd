#pragma once

#include <cmath>

#include "platform/storage/StorageInterfaces.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
namespace GeometryValues
{
// The readers of the geometry serializers. Each one reads a value from the
// host stream when the pass has one, and otherwise from the named property
// of the container. A value that is not stored is no error: the reader
// answers true and leaves the destination as it was. A value stored with
// another type or size, or a stream that ends before it, is reported as bad
// input and answers false.

inline bool Stored(IContainer* c, const wchar* key, SerializationContext& ctx)
{
    return ctx.mReadStream || (c && c->property(key));
}

// One scalar (bool, int, float or double).
template <class V> bool Read(IContainer* c, const wchar* key, V& value, SerializationContext& ctx)
{
    if (!Stored(c, key, ctx))
        return true;
    return GeneralSerializer::GetProperty(c, key, value, ctx) == eSerializerSuccess;
}

// One vector (vec2, vec3 or vec4 of float or double).
template <class V> bool ReadVector(IContainer* c, const wchar* key, V& value, SerializationContext& ctx)
{
    if (!Stored(c, key, ctx))
        return true;
    return GeneralSerializer::GetProperty(c, key, &value, ctx) == eSerializerSuccess;
}

// Exactly `count` numbers of type T.
template <class T>
bool ReadArray(IContainer* c, const wchar* key, T* values, int count, SerializationContext& ctx)
{
    if (!Stored(c, key, ctx))
        return true;
    return GeneralSerializer::GetProperty(c, key, values, count, ctx) == eSerializerSuccess;
}

// The first `count` doubles of a property that holds at least that many
// (exactly `count` on a stream); `found` tells whether it was stored.
inline bool ReadLeadingDoubles(IContainer* c, const wchar* key, double* values, int count, bool& found,
                               SerializationContext& ctx)
{
    found = false;
    if (ctx.mReadStream)
    {
        found = GeneralSerializer::GetProperty(c, key, values, count, ctx) == eSerializerSuccess;
        return found;
    }
    using Data::data::metadata::IPrimitive;
    IPrimitive* p = c ? c->property(key) : nullptr;
    if (!p)
        return true;
    if (p->type() != GeneralSerializer::CodeOf<double>() || p->count() < static_cast<size_t>(count) ||
        !p->get(values, static_cast<size_t>(count)))
        return GeneralSerializer::BadInput(ctx, "A stored array holds fewer numbers than its kind needs.",
                                           key) == eSerializerSuccess;
    found = true;
    return true;
}

// A count that must lie in [0, limit]; 0 when not stored.
inline bool ReadCount(IContainer* c, const wchar* key, int& count, int limit, SerializationContext& ctx)
{
    count = 0;
    if (!Read(c, key, count, ctx))
        return false;
    if (count < 0 || count > limit)
    {
        GeneralSerializer::BadInput(ctx, "A stored count is negative or beyond what it counts.", key);
        return false;
    }
    return true;
}

// How many items of `bytesEach` bytes the rest of the read stream can hold
// at most, capped to the range of int.
inline int StreamRoom(SerializationContext& ctx, size_t bytesEach)
{
    if (!ctx.mReadStream || bytesEach == 0)
        return 0;
    const uint64_t room = ctx.mReadStream->Remaining() / bytesEach;
    return room > 0x7fffffff ? 0x7fffffff : static_cast<int>(room);
}

// One turn of the elliptical arcs: the single-precision 2 pi, widened.
constexpr double kArcTurn = 6.2831854820251465;
// More turns than this between the two angles is no angle of an arc.
constexpr double kMaxArcTurns = 1 << 20;

// The end angle raised by whole turns until it is no longer below the
// start angle, each turn added in the arc's own precision; false for
// angles that are not finite or lie more turns apart than an arc can.
template <class T> bool RaiseEndAngle(T start, T& end)
{
    if (!std::isfinite(double(start)) || !std::isfinite(double(end)))
        return false;
    if (!(start > end))
        return true;
    const double turns = std::ceil((double(start) - double(end)) / kArcTurn);
    if (turns > kMaxArcTurns)
        return false;
    // Adding turn by turn keeps the results of ordinary values exact; the
    // bound ends it where one turn no longer changes the value.
    const T turn = T(kArcTurn);
    for (double k = 0; start > end && k <= turns + 1; ++k)
        end = T(end + turn);
    return !(start > end);
}

} // namespace GeometryValues
} // namespace Serialization
} // namespace Vyx
