/*
 * Cuts polylines against the clip volume while their points are still homogeneous, before any
 * division by W. For each polyline a first pass records the visible range of every segment, which
 * ClipSegment narrows plane by plane through Update; a second pass walks those records and writes
 * the visible pieces, joining neighbours that share an uncut vertex. The scratch vertex and its W
 * are shared by all writes, so what is read from the source has to be written to the target before
 * the next read.
 */
#include "stylization/fragments/HomogeneousClipping.h"

#include <cstring>
#include <vector>

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics
{
namespace
{
constexpr float kNear = 1e-5f;
constexpr int kAnySize = 99999999;

struct H
{
    float c[4]; // x, y, z, w
};

H PointOf(const EditableLineBuffer& b, const float* positions, int v)
{
    const float* p = positions + 3 * v;
    return {{p[0], p[1], p[2], b.WChannel()[v]}};
}

// One plane or the near test: a's and b's insideness and the crossing t.
void Update(ClipInfo& info, bool aIn, bool bIn, float t)
{
    if (aIn && bIn)
        return;
    if (!aIn && !bIn)
    {
        // Assigned, not or-ed: rejection wipes the moved bits set by earlier planes, so
        // ClipSegment can test for it with a plain comparison.
        info.flags = ClipInfo::kRejected;
        return;
    }
    if (aIn)
    {
        // The segment leaves the volume at t. If it only entered later, nothing is left: t0 = 0.6
        // and t = 0.4 reject it, while t0 = 0.2 keeps 0.2 to 0.4.
        if (info.t0 > t)
            info.flags = ClipInfo::kRejected;
        else if (info.t1 > t)
        {
            info.t1 = t;
            info.flags |= ClipInfo::kEndMoved;
        }
    }
    else
    {
        if (t > info.t1)
            info.flags = ClipInfo::kRejected;
        else if (t > info.t0)
        {
            info.t0 = t;
            info.flags |= ClipInfo::kStartMoved;
        }
    }
}

ClipInfo ClipSegment(const H& a, const H& b, bool perspective)
{
    ClipInfo info;
    if (perspective)
    {
        const bool aIn = a.c[3] >= kNear, bIn = b.c[3] >= kNear;
        // With both ends on one side t is unused, and 0 avoids a division by zero when the two W
        // values are equal. W from 1 to -1 crosses at t = (0.00001 - 1) / -2 = 0.499995.
        Update(info, aIn, bIn, aIn == bIn ? 0.0f : (kNear - a.c[3]) / (b.c[3] - a.c[3]));
        if (info.flags == ClipInfo::kRejected)
            return info;
    }
    struct Plane
    {
        int coordinate;
        float bound;
        bool lower;
    };
    static const Plane planes[6] = {{0, -1, true}, {0, 1, false}, {1, -1, true},
                                    {1, 1, false}, {2, 0, true},  {2, 1, false}};
    for (const Plane& p : planes)
    {
        const float ca = a.c[p.coordinate], cb = b.c[p.coordinate];
        const float wa = a.c[3] * p.bound, wb = b.c[3] * p.bound;
        // Lower bounds include the plane and upper bounds exclude it: x = -w is inside, x = w is
        // outside.
        const bool aIn = p.lower ? ca >= wa : ca < wa;
        const bool bIn = p.lower ? cb >= wb : cb < wb;
        float t = 0.0f;
        if (aIn != bIn)
            t = (a.c[3] * p.bound - ca) / ((cb - ca) - (b.c[3] - a.c[3]) * p.bound);
        Update(info, aIn, bIn, t);
        if (info.flags == ClipInfo::kRejected)
            return info;
    }
    return info;
}
} // namespace

void ClipLineBuffer(bool perspective, const EditableLineBuffer& source, EditableLineBuffer& target)
{
    const Devices::AVertexFormat& format = source.GetVertexFormat();
    const int position = format.IndexOf(Devices::eUsagePosition);
    // PointOf steps by three floats (12 bytes) and reads one W per vertex. With another layout the
    // target stays as it was.
    if (position < 0 || source.VertexChannel(position).Stride() != 12 ||
        source.WChannel().Count() != source.VertexCount())
        return;
    const float* positions = reinterpret_cast<const float*>(source.VertexChannel(position).Stream());
    const int bytes = source.VertexBytes();
    std::vector<char> scratch(size_t(bytes > 0 ? bytes : 1));
    std::vector<ClipInfo> infos;
    float w = 1.0f;

    for (const PolylineDesc& p : source.Polylines())
    {
        const int f = p.start, l = p.end;
        // The end index is inclusive: vertices 4 to 7 make three segments, or four when closed. An
        // open polyline of one vertex has none and is dropped.
        const int n = l - f + (p.closed ? 1 : 0);
        if (n <= 0)
            continue;
        const bool described = p.segmentIndices.Count() > 0;
        auto descriptor = [&](int k) -> const Objects::SegmentIndexDesc* {
            return described && k < p.segmentIndices.Count() ? &p.segmentIndices.Data()[k] : nullptr;
        };
        // Only the closing segment runs past the last vertex; it wraps to the first.
        auto endOf = [&](int k) { return f + k + 1 > l ? f : f + k + 1; };
        infos.assign(size_t(n), ClipInfo());
        bool untouched = true;
        for (int k = 0; k < n; ++k)
        {
            infos[size_t(k)] = ClipSegment(PointOf(source, positions, f + k), PointOf(source, positions, endOf(k)),
                                           perspective);
            untouched = untouched && infos[size_t(k)].flags == 0;
        }
        auto lineTo = [&](const void* vertex, int k)
        {
            if (const Objects::SegmentIndexDesc* d = descriptor(k))
                target.LineTo(vertex, kAnySize, &w, d->mFirstVertex, d->mSecondVertex, d->mSourceSegment);
            else
                target.LineTo(vertex, kAnySize, &w);
        };
        auto copyVertex = [&](int v)
        {
            source.GetVertex(v, scratch.data(), unsigned(bytes), bytes, &w);
            return scratch.data();
        };
        auto crossing = [&](int i0, int i1, float t)
        {
            source.Interpolate(i0, i1, t, scratch.data(), bytes, &w);
            return scratch.data();
        };
        // Only an uncut closed polyline stays closed. Its last segment is drawn by Close, which
        // therefore takes the descriptor of segment n - 1.
        if (p.closed && untouched)
        {
            target.MoveTo(copyVertex(f), kAnySize, &w);
            for (int v = f + 1; v <= l; ++v)
                lineTo(copyVertex(v), v - f - 1);
            if (const Objects::SegmentIndexDesc* d = descriptor(n - 1))
                target.Close(d->mFirstVertex, d->mSecondVertex, d->mSourceSegment);
            else
                target.Close();
            continue;
        }
        // A cut closed polyline is walked from a break, so that a visible run across the first
        // vertex is not split there. After a moved end the walk starts at the next segment,
        // otherwise at the flagged one: with four segments and the end of segment 1 moved, the
        // order is 2, 3, 0, 1.
        int s0 = 0;
        if (p.closed)
        {
            for (int k = 0; k < n; ++k)
                if (infos[size_t(k)].flags != 0)
                {
                    s0 = (infos[size_t(k)].flags & ClipInfo::kEndMoved) ? (k + 1) % n : k;
                    break;
                }
        }
        // Whether the last vertex written ends the previous segment of this
        // polyline, so that the next segment goes on from it.
        bool continuing = false;
        for (int j = 0; j < n; ++j)
        {
            const int k = (s0 + j) % n;
            const ClipInfo& info = infos[size_t(k)];
            const int i0 = f + k, i1 = endOf(k);
            if (info.flags == ClipInfo::kRejected)
            {
                continuing = false;
                continue;
            }
            if (info.flags & ClipInfo::kStartMoved)
                target.MoveTo(crossing(i0, i1, info.t0), kAnySize, &w);
            else if (!continuing)
                target.MoveTo(copyVertex(i0), kAnySize, &w);
            if (info.flags & ClipInfo::kEndMoved)
            {
                lineTo(crossing(i0, i1, info.t1), k);
                // The piece ends at the cut, not at a vertex, so whatever follows needs its own
                // MoveTo.
                continuing = false;
            }
            else
            {
                lineTo(copyVertex(i1), k);
                continuing = true;
            }
        }
    }
}

void ClipLineBuffer(Devices::ADrawContext& context, const EditableLineBuffer& source, EditableLineBuffer& target)
{
    bool perspective = true;
    if (Objects::SharedMatrix* projection = context.ProjMatrix())
    {
        const Objects::ADevMatrix& m = projection->Matrix();
        // With these three at zero W no longer depends on the position, and the near test on W is
        // left out. Without a projection matrix the test stays on.
        perspective = !(m.M14() == 0.0f && m.M24() == 0.0f && m.M34() == 0.0f);
    }
    ClipLineBuffer(perspective, source, target);
}
} // namespace Vyx::Graphics
