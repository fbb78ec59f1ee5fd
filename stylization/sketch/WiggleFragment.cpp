/*
 * Makes lines look hand-drawn by splitting their segments and pushing the vertices sideways by
 * smooth noise. ProcessAttribute clones the item and runs a LineWiggler on the clone's buffer in a
 * fixed order: Lines sets the buffer, MeasureSegments fills the lengths, Subdivide splits by them
 * and measures again, BuildOffsets samples the noise along them, and Displace moves the vertices.
 * Each step uses what the one before left in the wiggler's members, so none can be moved. The same
 * inputs and seed give the same picture again.
 */
#include "stylization/sketch/WiggleFragment.h"

#include <cmath>

#include "core/nodes/AttributeLODList.h"
#include "platform/devices/DeviceTypes.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/sketch/SketchParameters.h"

namespace Vyx::Graphics
{
// Members are initialised in the order of their declaration, so mDotsPerMetre has to be declared
// ahead of mTraceOff and mMinimumSpacing, which are computed from it.
LineWiggler::LineWiggler(float displacement, float traceFreq, float sketch, float sketchFreq, float decay,
                         float lacunarity, float dpi, int seed)
    : mA(displacement), mS(sketch), mH(decay), mL(lacunarity), mDotsPerMetre(dpi / 0.0254f), mG(sketchFreq),
      mF(traceFreq), mTraceOff(1.0f > mDotsPerMetre * displacement), mMinimumSpacing(5.0f / mDotsPerMetre),
      mNoise(lacunarity, decay)
{
    mStep = mTraceOff ? 1.0f / mG : StepLength(mA, mF, 3.0f);
    // Half the minimum spacing is the lower limit for the step, which keeps high frequencies from
    // splitting lines without end.
    if (mMinimumSpacing * 0.5f > mStep)
        mStep = mMinimumSpacing * 0.5f;
    // Wraps the seed into 0 to 1037, up to rounding, so that a large seed does not eat up the
    // precision of the noise position: 1040 gives about 3, and -1 about 1036.
    const float x = float(seed) / 1037.0f;
    mSeedOffset = float(double(x - std::floor(x)) * 1037.0);
}

// Takes the smaller of m and q as exponent, or m alone without decay. With the fragment's defaults
// (a 8, f 0.02, decay 1, lacunarity 2, 96 dpi), q is about 14.9, so m = 3 wins and the step is 1 /
// (8 * 0.02) = 6.25.
float LineWiggler::StepLength(float a, float f, float m) const
{
    float n = m;
    if (mH > 0)
    {
        const float q = std::log(mDotsPerMetre * a) / (std::log(mL) * mH);
        if (!(q > m))
            n = q;
    }
    return 1.0f / (std::pow(mL, n) * f);
}

void LineWiggler::Lines(EditableLineBuffer* lines)
{
    mLines = lines;
}

float LineWiggler::Profile(float s) const
{
    float w = mS * mNoise.Evaluate(s * mG + mSeedOffset, 1.0f);
    // The trace term is left out when its displacement is below one dot. Its added shift keeps the
    // two terms from reading the same noise when their frequencies are equal.
    if (!mTraceOff)
        w += mA * mNoise.Evaluate(s * mF + mSeedOffset + 2.71828f, 3.0f);
    return w;
}

// Lengths are listed polyline by polyline, with the closing segment of a closed one last.
// SubdivisionCounts returns its counts in this same order.
void LineWiggler::MeasureSegments()
{
    mLengths.clear();
    ChannelDesc* position = mLines ? mLines->VertexChannelOfUsage(Devices::eUsagePosition) : nullptr;
    if (!position)
        return;
    const int stride = position->Stride();
    auto xy = [&](int v) { return reinterpret_cast<const float*>(position->Stream() + size_t(v) * size_t(stride)); };
    for (const PolylineDesc& p : mLines->Polylines())
    {
        auto add = [&](int a, int b)
        {
            const float *u = xy(a), *w = xy(b);
            mLengths.push_back(std::hypot(w[0] - u[0], w[1] - u[1]));
        };
        for (int v = p.start; v < p.end; ++v)
            add(v, v + 1);
        if (p.closed && p.end > p.start)
            add(p.end, p.start);
    }
}

// Walks along the lengths, where c is the distance left to the next split and is carried over
// segment ends. With a step of 10, a segment of 25 is split at 10 and 20, and c becomes 5, so a
// following segment of 8 is split once, 5 in, and leaves 7.
std::vector<int> LineWiggler::SubdivisionCounts() const
{
    std::vector<int> counts(mLengths.size(), 0);
    const float h = mStep;
    float c = 0;
    for (size_t i = 0; i < mLengths.size(); ++i)
    {
        float r = mLengths[i];
        int k = 0;
        if (r > c && h > 0)
            do
            {
                // No split is made within a tenth of a step of either end of what remains, which
                // avoids slivers; the walk then moves on by a full step.
                if (r - 0.1f * h >= c && c >= 0.1f * h)
                {
                    r = r - c;
                    c = 0;
                    ++k;
                }
                c = c + h;
            } while (r > c);
        counts[i] = k;
        c = c - r;
    }
    return counts;
}

void LineWiggler::Subdivide()
{
    const std::vector<int> counts = SubdivisionCounts();
    long total = 0;
    for (int k : counts)
        total += k;
    // Splitting makes the stored lengths stale, so they are taken again. If nothing was split, the
    // old ones still hold.
    if (total > 0 && mLines && mLines->RefineAllSegmentsUniformly(counts))
        MeasureSegments();
}

void LineWiggler::BuildOffsets()
{
    mOffsets.clear();
    size_t n = 0;
    if (mLines)
        for (const PolylineDesc& p : mLines->Polylines())
            n += size_t(p.SegmentCount());
    // Guards the loop below against reading past the measured lengths.
    n = std::min(n, mLengths.size());
    mOffsets.reserve(2 * n + 1);
    for (size_t j = 0; j < n; ++j)
    {
        mOffsets.push_back(Profile(mPosition));
        // The position is not reset between polylines, so each one gets a different stretch of the
        // noise.
        mPosition += mLengths[j] * 0.5f;
        mOffsets.push_back(Profile(mPosition));
        mPosition += mLengths[j] * 0.5f;
    }
    mOffsets.push_back(0.0f);
}

void LineWiggler::Displace()
{
    ChannelDesc* position = mLines ? mLines->VertexChannelOfUsage(Devices::eUsagePosition) : nullptr;
    // Moving a vertex touches its first two floats, which take 8 bytes.
    if (!position || position->Stride() < 8)
        return;
    const int stride = position->Stride();
    auto at = [&](int v) { return reinterpret_cast<float*>(position->Stream() + size_t(v) * size_t(stride)); };
    struct Dir
    {
        float x, y;
    };
    auto rightNormal = [&](int p, int q)
    {
        const float dx = at(q)[0] - at(p)[0], dy = at(q)[1] - at(p)[1];
        const float length = std::hypot(dx, dy);
        // Vertices that coincide give a zero direction, so the vertex does not move.
        return length != 0 ? Dir{dy / length, -dx / length} : Dir{dy, -dx};
    };
    auto corner = [&](int p, int v, int n)
    {
        float e1x = at(n)[0] - at(v)[0], e1y = at(n)[1] - at(v)[1];
        float e2x = at(p)[0] - at(v)[0], e2y = at(p)[1] - at(v)[1];
        const float l1 = std::hypot(e1x, e1y), l2 = std::hypot(e2x, e2y);
        if (l1 != 0)
            e1x /= l1, e1y /= l1;
        if (l2 != 0)
            e2x /= l2, e2y /= l2;
        const float sx = e1x + e2x, sy = e1y + e2y, s = std::hypot(sx, sy);
        // On a nearly straight run the two unit vectors cancel out and their sum has no usable
        // direction, so the normal of the incoming segment is taken. Otherwise the sum halves the
        // corner: from (0,0) over (10,0) to (10,10) it is (-0.71, 0.71).
        return s < 0.01f ? rightNormal(p, v) : Dir{sx / s, sy / s};
    };
    size_t j = 0;
    std::vector<Dir> directions;
    for (const PolylineDesc& p : mLines->Polylines())
    {
        const int a = p.start, b = p.end;
        // The offset index still moves past the skipped vertex.
        if (b <= a)
        {
            // A single vertex has no direction to move along.
            j += size_t(b >= a ? b - a + 1 : 0);
            continue;
        }
        // Directions are worked out for the whole polyline before any vertex moves, because each
        // depends on the old positions of its neighbours.
        directions.clear();
        for (int v = a; v <= b; ++v)
        {
            if (v == a)
                directions.push_back(p.closed ? corner(b, a, a + 1) : rightNormal(a, a + 1));
            else if (v == b)
                directions.push_back(p.closed ? corner(b - 1, b, a) : rightNormal(b - 1, b));
            else
                directions.push_back(corner(v - 1, v, v + 1));
        }
        for (int v = a; v <= b; ++v, ++j)
        {
            // Once the offsets are used up, the remaining vertices stay where they are.
            if (j >= mOffsets.size())
                return;
            float* q = at(v);
            q[0] += directions[size_t(v - a)].x * mOffsets[j];
            q[1] += directions[size_t(v - a)].y * mOffsets[j];
        }
    }
}

WiggleFragment::WiggleFragment()
{
    NameAs(u"WiggleFragment");
    FirstInputCacheID(StylizedLineItem<float>::InterfaceID());
    FirstOutputCacheID(InterfaceID());
    using P = Devices::AParameter;
    // The order has to match EParameter: ProcessAttribute reads the first seven inputs by index as
    // floats, and the seed after them as an integer.
    Sketch::AddInput(*this, u"displacement", P::eFloat, 8.0f, true);
    Sketch::AddInput(*this, u"traceFreq", P::eFloat, 0.02f, true);
    Sketch::AddInput(*this, u"sketch", P::eFloat, 3.0f, true);
    Sketch::AddInput(*this, u"sketchFreq", P::eFloat, 0.002f, true);
    Sketch::AddInput(*this, u"decay", P::eFloat, 1.0f, true);
    Sketch::AddInput(*this, u"lacunarity", P::eFloat, 2.0f, true);
    Sketch::AddInput(*this, u"DPI", P::eFloat, 96.0f, true);
    Sketch::AddInput(*this, u"seed", P::eInt, 0, false);
}

Devices::AParameter* WiggleFragment::Parameter(EParameter p) const
{
    return Sketch::InputAt(*this, int(p));
}

bool WiggleFragment::ProcessAttribute(StyleGraphContext&, Objects::ARefCounted* entry, CacheContainer& output)
{
    auto* item = entry ? static_cast<StylizedLineItem<float>*>(entry->GetInterface(StylizedLineItem<float>::InterfaceID()))
                       : nullptr;
    if (!item || !item->GetEditableLineBuffer().GetVertexFormat().Contains(Devices::eUsagePosition))
    {
        output.AddAttribute(entry);
        return true;
    }
    Objects::AutoPtr<StylizedLineItem<float>> result(static_cast<StylizedLineItem<float>*>(item->Clone()));
    float values[7];
    for (int i = 0; i < 7; ++i)
    {
        Devices::AParameter* p = Parameter(EParameter(i));
        // A missing input counts as 0.
        values[i] = p ? p->AsFloat() : 0.0f;
    }
    Devices::AParameter* seed = Parameter(eSeed);
    if (!result)
    {
        output.AddAttribute(entry);
        return true;
    }
    LineWiggler wiggler(values[eDisplacement], values[eTraceFreq], values[eSketch], values[eSketchFreq],
                        values[eDecay], values[eLacunarity], values[eDPI], seed ? seed->AsInt() : 0);
    wiggler.Lines(&result->GetEditableLineBuffer());
    wiggler.MeasureSegments();
    wiggler.Subdivide();
    wiggler.BuildOffsets();
    wiggler.Displace();
    // Reported after the last edit, when the vertices have their final places.
    result->EditableLineBufferChanged();
    output.AddAttribute(result.Get());
    return true;
}
} // namespace Vyx::Graphics
