/*
 * Lengthens polylines past their ends and sharp corners, like strokes that overshoot in a hand
 * drawing. ProcessAttribute reads the six inputs into Settings and has Extend re-emit the source
 * polylines into a new buffer, which is then set on a clone of the item. Extend works on one
 * scratch vertex that small lambdas load, move and emit, so their order matters. The extension
 * amounts come from a running table index, so adding or removing a draw changes the lengths that
 * follow.
 */
#include "stylization/sketch/LineExtensionFragment.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/sketch/JitterTable.h"
#include "stylization/sketch/SketchParameters.h"

namespace Vyx::Graphics
{
namespace
{
constexpr float kPi = 3.1415927f;

struct Vec
{
    float x, y, z;
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
};
} // namespace

// The input defaults come from a default Settings, so they are kept in one place. The order must
// match EParameter and the field list in ProcessAttribute, which pairs them by index.
LineExtensionFragment::LineExtensionFragment()
{
    NameAs(u"LineExtensionFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
    using P = Devices::AParameter;
    const Settings d;
    Sketch::AddInput(*this, u"extMin", P::eFloat, d.extMin, true);
    Sketch::AddInput(*this, u"extMax", P::eFloat, d.extMax, true);
    Sketch::AddInput(*this, u"extFactor", P::eFloat, d.extFactor, true);
    Sketch::AddInput(*this, u"visLength", P::eFloat, d.visLength, true);
    Sketch::AddInput(*this, u"curvatureMin", P::eFloat, d.curvatureMin, true);
    Sketch::AddInput(*this, u"viewCosMin", P::eFloat, d.viewCosMin, true);
}

Devices::AParameter* LineExtensionFragment::Parameter(EParameter p) const
{
    return Sketch::InputAt(*this, int(p));
}

// Returns false, leaving the target untouched, unless there is a position channel of three floats.
// Polylines of three or more vertices are also split at sharp corners; shorter ones can be
// extended at their two ends alone.
bool LineExtensionFragment::Extend(const EditableLineBuffer& source, const Settings& settings,
                                   EditableLineBuffer& target)
{
    const ChannelDesc* position = nullptr;
    for (int c = 0; c < source.ChannelCount(); ++c)
        if (source.VertexChannel(c).Field().usage == Devices::eUsagePosition)
            position = &source.VertexChannel(c);
    if (!position || position->Field().type != Devices::eFieldFloat3)
        return false;
    const int vertexBytes = source.VertexBytes();
    // The format's offset counts four-byte units, while the scratch vertex is addressed in bytes.
    const int positionOffset = source.GetVertexFormat().OffsetOfSemantic(Devices::eUsagePosition) * 4;
    // A scratch vertex as wide as the format: every channel of a vertex is
    // copied into it before its position moves.
    std::vector<char> scratch(size_t(vertexBytes > 0 ? vertexBytes : 1));
    float w = 1.0f;
    // A corner is sharp when the cosine between the incoming and outgoing directions is below -c.
    // For curvatureMin 60, c is 0.5, so the direction must turn by more than 120 degrees.
    const float c = std::cos(settings.curvatureMin * kPi / 180.0f);
    const float viewCos = std::fabs(std::cos(settings.viewCosMin * kPi / 180.0f));
    unsigned k = 0;
    // A table value of 0 gives extMax and 1 gives extMin; with extMin 2 and extMax 10, a value of
    // 0.25 gives 8. The index starts at 0 in each call of Extend, so equal input gives equal
    // lengths.
    auto draw = [&]
    {
        const float value = JitterEntry(k++);
        return settings.extMax + value * (settings.extMin - settings.extMax);
    };
    // Reads the source and not the scratch vertex, so directions and lengths are unaffected by
    // earlier moves.
    auto P = [&](int i)
    {
        const float* p = reinterpret_cast<const float*>(position->Stream() + size_t(i) * size_t(position->Stride()));
        return Vec{p[0], p[1], p[2]};
    };
    auto load = [&](int i) { source.GetVertex(i, scratch.data(), unsigned(scratch.size()), vertexBytes, &w); };
    auto pos = [&]() { return reinterpret_cast<float*>(scratch.data() + positionOffset); };
    // The depth-limited move of the scratch vertex by t along d.
    auto move = [&](float t, const Vec& d)
    {
        float* s = pos();
        const float z0 = s[2], z1 = z0 + t * d.z;
        if (z1 < 0)
        {
            // Shortens t so that x and y stop where the line meets depth 0: from z0 = 0.2 with d.z
            // = -0.4, t = 1 is cut to 0.5. A start already outside the range gets t = 0, so just
            // its depth is clamped.
            t = z0 >= 0 && d.z != 0 ? -z0 / d.z : 0;
            s[2] = 0;
        }
        else if (z1 > 1)
        {
            t = z0 <= 1 && d.z != 0 ? (1 - z0) / d.z : 0;
            s[2] = 1;
        }
        else
            s[2] = z1;
        s[0] += d.x * t;
        s[1] += d.y * t;
    };
    // Puts the source position back after a move; the other channels in the scratch vertex stay as
    // loaded.
    auto put = [&](int i)
    {
        const Vec p = P(i);
        float* s = pos();
        s[0] = p.x, s[1] = p.y, s[2] = p.z;
    };
    // Length in x and y alone, so extension amounts and visLength are measured without depth.
    auto len2 = [](const Vec& d) { return std::sqrt(d.x * d.x + d.y * d.y); };

    for (const PolylineDesc& poly : source.Polylines())
    {
        const int f = poly.start, l = poly.end;
        const bool described = poly.segmentIndices.Count() > 0;
        auto lineTo = [&](int j)
        {
            // Steps beyond the recorded segment indices fall back to the plain call.
            if (described && j < poly.segmentIndices.Count())
            {
                const Objects::SegmentIndexDesc& s = poly.segmentIndices[j];
                target.LineTo(scratch.data(), vertexBytes, &w, s.mFirstVertex, s.mSecondVertex, s.mSourceSegment);
            }
            else
                target.LineTo(scratch.data(), vertexBytes, &w);
        };
        auto close = [&](int j)
        {
            if (described && j < poly.segmentIndices.Count())
            {
                const Objects::SegmentIndexDesc& s = poly.segmentIndices[j];
                target.Close(s.mFirstVertex, s.mSecondVertex, s.mSourceSegment);
            }
            else
                target.Close();
        };
        // The end index is inclusive, so end equal to start is a single vertex and a smaller end
        // is an empty polyline.
        if (l < f)
            continue;
        if (l >= f + 2)
        {
            const Vec d0 = P(f + 1) - P(f);
            const float L0 = len2(d0);
            load(f);
            // Stays true while no end has been moved. After the first extension the outline is
            // open, and its last segment has to be drawn by LineTo rather than by Close.
            bool stillClosed = poly.closed;
            bool extendStart = false;
            if (L0 > settings.visLength)
            {
                if (!poly.closed)
                    extendStart = true;
                else
                {
                    // The direction of the closing segment into the first vertex. A closed
                    // polyline is extended there just when that corner is sharp; the length
                    // product guards the division against zero.
                    const Vec a = P(f) - P(l);
                    const float La = len2(a);
                    extendStart = La * L0 > 0 && (a.x * d0.x + a.y * d0.y) / (La * L0) < -c;
                }
            }
            if (extendStart)
            {
                // The direction is not normalised, so dividing by its length turns the drawn
                // amount into a factor; the minus sign moves the start backwards.
                move(-draw() / L0, d0);
                stillClosed = false;
            }
            target.MoveTo(scratch.data(), vertexBytes, &w);
            // Number of segments: for vertices 0 to 3 it is 3 when open and 4 when closed.
            const int n = (l - f) + (poly.closed ? 1 : 0);
            Vec din = d0;
            float Lin = L0;
            bool closedOut = false;
            for (int j = 0; j < n; ++j)
            {
                // Segment j ends at vertex i, and the following one at next; both wrap to the
                // start. For a closed polyline 0 to 3, i runs 1, 2, 3, 0 and next runs 2, 3, 0, 1.
                const int i = f + 1 + j <= l ? f + 1 + j : f;
                const int next = i < l ? i + 1 : f;
                const Vec dout = P(next) - P(i);
                const float Lout = len2(dout);
                bool endExt = false, startExt = false;
                if ((j == n - 1 && !poly.closed) ||
                    (Lout * Lin > 0 && (din.x * dout.x + din.y * dout.y) / (Lout * Lin) < -c))
                {
                    // Each side is judged by its own length, so at a corner one segment can
                    // overshoot while a short neighbour does not.
                    endExt = Lin > settings.visLength;
                    startExt = Lout > settings.visLength;
                }
                load(i);
                if (endExt)
                {
                    move(draw() / Lin, din);
                    stillClosed = false;
                }
                else if (stillClosed && j == n - 1)
                {
                    // Close supplies the last segment itself, so the loop ends before a LineTo
                    // would draw it a second time.
                    close(n - 1);
                    closedOut = true;
                    break;
                }
                lineTo(j);
                // The overshoot belongs to the stroke just ended; the next one has to start from
                // the true corner, or be moved back from it.
                if (endExt)
                    put(i);
                if (startExt)
                {
                    move(-draw() / Lout, dout);
                    stillClosed = false;
                }
                // Starting a new stroke at the corner lets the two segments cross instead of being
                // joined at a displaced vertex. After the last segment there is nothing left to
                // start.
                if (j < n - 1 && (endExt || startExt))
                    target.MoveTo(scratch.data(), vertexBytes, &w);
                din = dout;
                Lin = Lout;
            }
            (void)closedOut;
            continue;
        }
        // One or two vertices.
        const Vec d = P(l) - P(f);
        const float L = len2(d);
        // Requires enough length in x and y and a limited depth slope. With viewCosMin 60 the
        // bound is 0.5: for L = 10, a depth difference of 4 passes and one of 6 does not.
        const bool extendable = L * L > settings.visLength * settings.visLength && L > 0 &&
                                std::fabs(d.z) / L < viewCos;
        load(f);
        // Drawn even when the line is not extendable, so the table index advances regardless of
        // the test.
        const float e0 = draw();
        // The line must be longer than the extension times extFactor: with amount 4 and factor 3,
        // a length of 13 is extended and one of 10 is not.
        if (extendable && e0 * settings.extFactor < L)
            move(-e0 / L, d);
        target.MoveTo(scratch.data(), vertexBytes, &w);
        if (f < l)
        {
            load(l);
            const float e1 = draw();
            if (extendable && L > e1 * settings.extFactor)
                move(e1 / L, d);
            lineTo(0);
        }
        if (poly.closed)
        {
            if (described)
                close(poly.segmentIndices.Count() - 1);
            else
                target.Close();
        }
    }
    return true;
}

bool LineExtensionFragment::ProcessAttribute(StyleGraphContext&, Objects::ARefCounted* entry, CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    if (!item || !item->GetEditableLineBuffer().GetVertexFormat().Contains(Devices::eUsagePosition))
    {
        output.AddAttribute(entry);
        return true;
    }
    Settings s;
    // The pointers stand in the order of EParameter, since the loop uses the same index for both.
    float* fields[] = {&s.extMin, &s.extMax, &s.extFactor, &s.visLength, &s.curvatureMin, &s.viewCosMin};
    for (int i = 0; i < 6; ++i)
    {
        Devices::AParameter* p = Parameter(EParameter(i));
        if (!p)
            return false;
        *fields[i] = p->AsFloat();
    }
    // When neither limit is positive there is nothing to lengthen, so the entry is passed on
    // unchanged. The negated tests also catch NaN.
    if (!(s.extMax > 0) && !(s.extMin > 0))
    {
        output.AddAttribute(entry);
        return true;
    }
    const EditableLineBuffer& source = item->GetEditableLineBuffer();
    Objects::AutoPtr<StylizedLineItem<float>> result(static_cast<StylizedLineItem<float>*>(item->Clone()));
    // The new buffer is given the source's vertex format, because Extend emits whole vertices of
    // that width.
    Objects::AutoPtr<EditableLineBuffer> lines(new (std::nothrow) EditableLineBuffer(&source.GetVertexFormat()));
    if (!result || !lines)
    {
        output.AddAttribute(entry);
        return true;
    }
    Extend(source, s, *lines);
    result->SetLines(lines.Get());
    output.AddAttribute(result.Get());
    return true;
}
} // namespace Vyx::Graphics
