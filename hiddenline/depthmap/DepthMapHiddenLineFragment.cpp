// The fragment visibility test of the depth-map hidden-line engine: every
// fragment of a tested segment is judged against the plane of the nearest
// surface of its sample, and the segment's visibility changes are recorded
// once they hold for FragCoherence consecutive fragments.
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

int DepthMapHiddenLine::behindSurface(int x, int y, double t) const
{
    float depth = 1.0f;
    int32_t record = DepthSamples::kNoRecord;
    if (!mSamples->Read(x, y, depth, record) || record < 0)
        return -1; // no surface: nothing to be behind
    const double z = mLineStart.z + t * (mLineEnd.z - mLineStart.z);
    const Surface& nearest = mSurfaces[size_t(record)];
    const double gx = nearest.gx, gy = nearest.gy;
    // The segment's point nearest the sample centre, in samples from it: the
    // walk keeps within about a sample of the segment; the bound guards the
    // plane's extrapolation against a far clamped end.
    auto offset = [](double v) { return v < -2.0 ? -2.0 : (v > 2.0 ? 2.0 : v); };
    const double px = offset(mLineStart.x + t * (mLineEnd.x - mLineStart.x) - (x + 0.5));
    const double py = offset(mLineStart.y + t * (mLineEnd.y - mLineStart.y) - (y + 0.5));
    const double surface = static_cast<double>(depth) + gx * px + gy * py;
    const double tolerance = kDepthRounding + static_cast<double>(mDepthBiasRatio) * (std::fabs(gx) + std::fabs(gy));
    if (z > surface + tolerance)
        return 1;
    return z < surface - tolerance ? -1 : 0;
}

bool DepthMapHiddenLine::nearOutline(int x, int y) const
{
    // Within kOutlineReach samples along the segment, a sample with no
    // surface, or whose nearest surface belongs to another object and lies
    // behind the line, marks the outline of what covers the line here.
    constexpr int kOutlineReach = 1;
    for (int dy = -kOutlineReach; dy <= kOutlineReach; ++dy)
        for (int dx = -kOutlineReach; dx <= kOutlineReach; ++dx)
        {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || nx >= mWidth || ny < 0 || ny >= mHeight)
                continue;
            const HLR::Point centre{(nx + 0.5) * mInvWidth, (ny + 0.5) * mInvHeight, 0.0};
            const double t = Mathematics::projectParam(centre, mNormalizedLine);
            if (t < 0.0 || t > 1.0)
                continue;
            const Surface* other = surfaceAt(nx, ny);
            if (!other)
                return true;
            if (mLineObject && other->object != mLineObject && behindSurface(nx, ny, t) < 0)
                return true;
        }
    return false;
}

void DepthMapHiddenLine::processFrag(int x, int y, double t)
{
    ++mTotalCount;
    // A change lies halfway between the streak's first fragment and the one
    // before it, where the visibility turned (at the first fragment, pieces
    // would come out half a sample short at each cut).
    const double turn = mPreviousT < 0.0 ? t : 0.5 * (mPreviousT + t);
    if (mPreviousT >= 0.0)
    {
        // The walk goes on as its last step did: its sample a few steps on
        // is fetched now, since a line crosses rows a whole map row apart
        // and each sample read would otherwise wait for memory.
        constexpr double kAhead = 8.0;
        const double ahead = t + kAhead * (t - mPreviousT);
        mSamples->Prefetch(static_cast<int>(std::floor(mLineStart.x + ahead * (mLineEnd.x - mLineStart.x))),
                           static_cast<int>(std::floor(mLineStart.y + ahead * (mLineEnd.y - mLineStart.y))));
    }
    mPreviousT = t;
    // Silhouettes extracted from a mesh run between its vertices' normals,
    // up to a sample or two inside the mesh's own fold: near the outline of
    // what covers them they count as on it.
    const bool visible = behindSurface(x, y, t) <= 0 || (mDrawingSilhouettes && nearOutline(x, y));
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
        // streak; one that agrees ends it.
        if (visible == (mCoherenceState == eHidden))
        {
            if (mCoherenceCounter == 0)
                mStreakStart = turn;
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
}
} // namespace Graphics
} // namespace Vyx
