// The fragment visibility test of the depth-map hidden-line engine: every
// fragment of a tested segment is judged against the plane of the nearest
// surface of its sample, and the segment's visibility changes are recorded
// once they hold for FragCoherence consecutive fragments.
#include <algorithm>
#include <cmath>

#include "hiddenline/depthmap/DepthMapHiddenLine.h"
#include "hiddenline/raster/Mathematics.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
enum ECoherence : int
{
    eUndecided = 0,
    eHidden = 1,
    eVisibleRun = 2,
};

// What float rounding of the stored and interpolated depths may leave
// between a line and the surface it lies on, in normalized device depth.
constexpr double kDepthRounding = 2e-6;

// The tolerance of a silhouette line against a surface of its own object,
// in that surface's depth change across map samples. The line lies on the
// smooth surface its mesh stands for (the facets' chords run within their sag
// inside it, a fraction of a sample) and is met up to half a sample from a
// sample's centre, where the plane of a facet seen at a grazing angle, next
// to the fold, rises steeply. Against any other surface the tolerance is the
// sharp edges'. Both follow the geometry: behind a surface that faces the
// viewer they are nil, however close the surface.
constexpr double kSilhouetteReach = 1.0;
// The same against a surface of the line's own object at a neighbour on the
// side of an oriented silhouette that its surface does not fold to: there
// the fold's steep facets next to the line still show, a few samples' depth
// change in front of it, while a face the line runs under (the top around a
// hole, below whose rim the wall's contour goes on) soon lies farther.
constexpr double kBackReach = 8.0;
} // namespace

void DepthMapHiddenLine::addChange(double t)
{
    // The streak that makes the change opens the new run: its fragments are
    // counted there, and the run starts decided.
    const int streak = mCoherenceCounter;
    const bool streakVisible = mCoherenceState == eHidden;
    mChanges.Add(t);
    mVisibleCounts.Add(mVisibleCount - (streakVisible ? streak : 0));
    mTotalCounts.Add(mTotalCount - streak);
    mLastChange = t;
    mTotalCount = streak;
    mVisibleCount = streakVisible ? streak : 0;
    mCoherenceState = streakVisible ? eVisibleRun : eHidden;
    mCoherenceCounter = 0;
}

inline int DepthMapHiddenLine::planeSide(int x, int y, double t, double reach) const
{
    float depth = 1.0f;
    int32_t record = DepthSamples::kNoRecord;
    if (!mSamples->Read(x, y, depth, record) || record < 0)
        return -1; // no surface: nothing to be behind
    const double z = mLineStart.z + t * mLineDelta.z;
    const Surface& nearest = mSurfaces[size_t(record)];
    const double gx = nearest.gx, gy = nearest.gy;
    // The segment's point nearest the sample centre, in samples from it: the
    // walk keeps within about a sample of the segment; the bound guards the
    // plane's extrapolation against a far clamped end.
    auto offset = [](double v) { return std::min(std::max(v, -2.0), 2.0); };
    const double px = offset(mLineStart.x + t * mLineDelta.x - (x + 0.5));
    const double py = offset(mLineStart.y + t * mLineDelta.y - (y + 0.5));
    const double surface = static_cast<double>(depth) + gx * px + gy * py;
    const double tolerance = kDepthRounding + reach * (std::fabs(gx) + std::fabs(gy));
    if (z > surface + tolerance)
        return 1;
    return z < surface - tolerance ? -1 : 0;
}

int DepthMapHiddenLine::behindSurface(int x, int y, double t, double reach) const
{
    return planeSide(x, y, t, reach);
}

bool DepthMapHiddenLine::withinFold(int x, int y, double t) const
{
    // The sample's own surface, and the surfaces of other objects at its
    // eight neighbours (inside the map): the line, at its point nearest each
    // one's centre, must not be behind it beyond the tolerance. Where the
    // line's own mesh rises steeply at a grazing angle in front of a surface
    // just in front of the line (a sphere poking through a square), the
    // facet's plane carried past the fold runs behind the line and the
    // sample alone does not tell: the neighbours beside the fold show the
    // surface that hides it. The line's own surfaces at the neighbours on
    // the side its surface folds to are left out: a cap meeting the fold at
    // a crease (the top of a cylinder) lies there, in front of the line's
    // plane but not of the line. On the other side of an oriented
    // silhouette they count, within kBackReach.
    const double ratio = static_cast<double>(mDepthBiasRatio);
    const double reach = std::max(kSilhouetteReach, ratio);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || nx >= mWidth || ny < 0 || ny >= mHeight)
                continue;
            const bool centre = dx == 0 && dy == 0;
            const Surface* surface = surfaceAt(nx, ny);
            if (!surface)
                continue;
            const bool own = surface->object == mLineObject;
            if (own && !centre && !mSilhouetteOriented)
                continue;
            double s = t;
            if (!centre)
            {
                const HLR::Point middle{(nx + 0.5) * mInvWidth, (ny + 0.5) * mInvHeight, 0.0};
                s = std::clamp(Mathematics::projectParam(middle, mNormalizedLine), 0.0, 1.0);
            }
            if (own && !centre)
            {
                // On the side facing the viewer lie the fold's own faces
                // and the caps that meet it; on the other side the line's
                // own surfaces cover it as any other would.
                const double ex = mLineEnd.x - mLineStart.x, ey = mLineEnd.y - mLineStart.y;
                const double qx = nx + 0.5 - (mLineStart.x + s * ex), qy = ny + 0.5 - (mLineStart.y + s * ey);
                if ((ex * qy - ey * qx) * mLeftSign >= 0.0)
                    continue;
            }
            if (planeSide(nx, ny, s, own ? (centre ? reach : kBackReach) : ratio) > 0)
                return false;
        }
    return true;
}

inline void DepthMapHiddenLine::judgeFragment(int x, int y, double t)
{
    ++mTotalCount;
    // A line crosses rows a whole map row apart, and each sample read would
    // wait for memory: the sample a few steps on is fetched now.
    mSamples->Prefetch(ptrdiff_t(y) * mWidth + x + mAheadOffset);
    // Silhouettes extracted from a mesh run between its vertices' normals,
    // up to a sample or two inside the mesh's own fold, behind the steep
    // surface next to them, and in front of that surface's plane carried
    // past the fold: they are judged against the surfaces around them.
    const bool visible =
        mDrawingSilhouettes ? withinFold(x, y, t) : planeSide(x, y, t, mDepthBiasRatio) <= 0;
    if (visible)
    {
        ++mVisibleCount;
        mVisible = true;
    }
    const int C = mFragCoherence;
    switch (mCoherenceState)
    {
    case eUndecided:
        if (visible)
        {
            if (mCoherenceCounter < 0)
                mCoherenceCounter = 0;
            if (++mCoherenceCounter >= C)
            {
                mCoherenceState = eVisibleRun;
                mCoherenceCounter = 0;
            }
        }
        else
        {
            if (mCoherenceCounter > 0)
                mCoherenceCounter = 0;
            if (--mCoherenceCounter <= -C)
            {
                mCoherenceState = eHidden;
                mCoherenceCounter = 0;
            }
        }
        break;
    case eHidden:
    case eVisibleRun:
        // A fragment that disagrees with the decided visibility extends the
        // streak; one that agrees ends it. A change lies halfway between the
        // streak's first fragment and the one before it, where the
        // visibility turned (at the first fragment, pieces would come out
        // half a sample short at each cut).
        if (visible == (mCoherenceState == eHidden))
        {
            if (mCoherenceCounter == 0)
                mStreakStart = mPreviousT < 0.0 ? t : 0.5 * (mPreviousT + t);
            if (++mCoherenceCounter >= C)
                addChange(mStreakStart);
        }
        else
        {
            mCoherenceCounter = 0;
        }
        break;
    default:
        break;
    }
    mPreviousT = t;
}

void DepthMapHiddenLine::processFrag(int x, int y, double t)
{
    judgeFragment(x, y, t);
}

void DepthMapHiddenLine::rasterize(const HLR::Point& p0, const HLR::Point& p1)
{
    mVisible = false;
    mChanges.Clear();
    mVisibleCounts.Clear();
    mTotalCounts.Clear();
    mVisibleCount = 0;
    mTotalCount = 0;
    mLastChange = -1.0;
    mStreakStart = 0.0;
    mPreviousT = -1.0;
    if (!mSamples)
        return;
    flushFaces();
    toMap(p0, mLineStart);
    toMap(p1, mLineEnd);
    mLineDelta = {mLineEnd.x - mLineStart.x, mLineEnd.y - mLineStart.y, mLineEnd.z - mLineStart.z};
    mNormalizedLine = HLR::ParamLine({mLineStart.x * mInvWidth, mLineStart.y * mInvHeight, 0.0},
                                     {mLineEnd.x * mInvWidth, mLineEnd.y * mInvHeight, 0.0});
    const float x0 = static_cast<float>(mNormalizedLine.start.x), y0 = static_cast<float>(mNormalizedLine.start.y);
    const float x1 = static_cast<float>(mNormalizedLine.end.x), y1 = static_cast<float>(mNormalizedLine.end.y);
    if (x0 == x1 && y0 == y1)
        return;
    // The walk takes one sample along its major axis per step: kAhead steps
    // on it lies about kAhead times the segment's direction, scaled to a
    // unit step on that axis, further.
    constexpr double kAhead = 8.0;
    const double major = std::max(std::fabs(mLineDelta.x), std::fabs(mLineDelta.y));
    mAheadOffset = major > 0.0 ? std::lround(kAhead * mLineDelta.x / major) +
                                     std::lround(kAhead * mLineDelta.y / major) * ptrdiff_t(mWidth)
                               : 0;
    mReversed = false;
    mTestConverter->walk(x0, y0, x1, y1, [this](int x, int y, double t) { judgeFragment(x, y, t); });
    // Fragments handed to processLine by a walk from the segment's end.
    if (mReversed)
        while (mFragments.Count() > 0)
        {
            const FragInfo f = mFragments.Pop();
            judgeFragment(f.x, f.y, f.t);
        }
    if (mChanges.Count() > 0)
    {
        mVisibleCounts.Add(mVisibleCount);
        mTotalCounts.Add(mTotalCount);
    }
}
} // namespace Graphics
} // namespace Vyx
