// The fragment visibility test of the depth-map hidden-line engine: every
// fragment of a tested segment is judged against the three layers, in world
// units, and the segment's visibility changes are recorded once they hold
// for FragCoherence consecutive fragments.
#include <cfloat>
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
} // namespace

float DepthMapHiddenLine::toWorld(float d) const
{
    if (!mHasCamera)
        return d; // without a camera depths compare as they are stored
    const double n = mNear, f = mFar;
    if (mPerspective)
        return static_cast<float>(n * f / (f - (f - n) * static_cast<double>(d)));
    return static_cast<float>(n + (f - n) * static_cast<double>(d));
}

void DepthMapHiddenLine::addChange(double t)
{
    mChanges.Add(t);
    mVisibleCounts.Add(mVisibleCount);
    mTotalCounts.Add(mTotalCount);
    mLastChange = t;
    mVisibleCount = 0;
    mTotalCount = 0;
    mCoherenceState = eUndecided;
    mCoherenceCounter = 0;
}

void DepthMapHiddenLine::processFrag(int x, int y, double t)
{
    const int i = y * mWidth + x;
    const double z = (1.0 - t) * mLineStart.z + t * mLineEnd.z;
    ++mTotalCount;
    const float L = toWorld(static_cast<float>(z)) - mBias;
    const bool visible = toWorld(mDepthMap->buffer()[i]) >= L || onItself(x, y, i, L);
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
            if (++mCoherenceCounter >= C)
            {
                mCoherenceState = eVisibleRun;
                mCoherenceCounter = 0;
            }
        }
        else if (--mCoherenceCounter <= -C)
        {
            mCoherenceState = eHidden;
            mCoherenceCounter = 0;
        }
        break;
    case eHidden:
    case eVisibleRun:
        // A fragment that disagrees with the decided visibility extends the
        // streak; one that agrees ends it.
        if (visible == (mCoherenceState == eHidden))
        {
            if (mCoherenceCounter == 0)
                mStreakStart = t;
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

bool DepthMapHiddenLine::neighbourAlongLine(int x, int y, int dx, int dy) const
{
    const int nx = x + dx, ny = y + dy;
    if (nx < 0 || nx >= mWidth || ny < 0 || ny >= mHeight)
        return false;
    const HLR::Point centre{(nx + 0.5) / mWidth, (ny + 0.5) / mHeight, 0.0};
    const double t = Mathematics::projectParam(centre, mNormalizedLine);
    return t >= 0.0 && t <= 1.0;
}

bool DepthMapHiddenLine::onEdge(int x, int y, void** objects, int r)
{
    if (x >= 0 && x < mWidth && y >= 0 && y < mHeight && !objects[y * mWidth + x])
        return true;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            const int nx = x + dx, ny = y + dy;
            // The cheap test first: inside the map and empty, then along the line.
            if (nx >= 0 && nx < mWidth && ny >= 0 && ny < mHeight && !objects[ny * mWidth + nx] &&
                neighbourAlongLine(x, y, dx, dy))
                return true;
        }
    return false;
}

bool DepthMapHiddenLine::onObjOutline(int x, int y, void** objects, int r)
{
    void* own = objects[y * mWidth + x];
    bool holdsLine = false, holdsOther = false;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
        {
            if (!neighbourAlongLine(x, y, dx, dy))
                continue;
            void* o = objects[(y + dy) * mWidth + (x + dx)];
            holdsLine = holdsLine || o == mLineObject;
            holdsOther = holdsOther || o != own;
        }
    return holdsLine && holdsOther;
}

bool DepthMapHiddenLine::findSurfaceInBuffer(void* object, void** objects, const float* depths, int i, float L,
                                             int& k, float& best)
{
    bool found = false;
    const int x = i % mWidth, y = i / mWidth;
    auto test = [&](int nx, int ny)
    {
        if (nx < 0 || nx >= mWidth || ny < 0 || ny >= mHeight)
            return;
        const int index = ny * mWidth + nx;
        if (objects[index] != object)
            return;
        const float distance = std::fabs(L - toWorld(depths[index]));
        if (distance < best)
        {
            best = distance;
            k = index;
            found = true;
        }
    };
    // The sample first, then its eight neighbours (the sample again could not
    // improve on itself: the distance must be strictly smaller).
    test(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                test(x + dx, y + dy);
    return found;
}

bool DepthMapHiddenLine::onItself(int x, int y, int i, float L)
{
    void* const O = mLineObject;
    void** const obj1 = mObj1.get();
    if (!O || !obj1[i])
        return false;
    if (onEdge(x, y, obj1, mDrawingSilhouettes ? 2 : 1))
        return true;
    const float* depth1 = mDepthMap->buffer();
    float best = FLT_MAX;
    int f1 = i, f2 = i, f3 = i;
    const bool found3 = findSurfaceInBuffer(O, mObj3.get(), mDepth3.get(), i, L, f3, best);
    const bool found2 = findSurfaceInBuffer(O, mObj2.get(), mDepth2.get(), i, L, f2, best);
    const bool found1 = findSurfaceInBuffer(O, obj1, depth1, i, L, f1, best);
    int k1 = i, k2 = i, k3 = i;
    if (found1)
        k1 = f1;
    else if (found2)
        k2 = f2;
    else if (found3)
        k3 = f3;
    const float D1 = toWorld(depth1[k1]), D2 = toWorld(mDepth2[k2]), D3 = toWorld(mDepth3[k3]);
    const float e1 = L - D1, a1 = std::fabs(e1);
    const float e2 = D2 - L, a2 = std::fabs(L - D2);
    const float a3 = std::fabs(L - D3);
    void* const O1 = obj1[k1];
    void* const O2 = mObj2[k2];
    void* const O3 = mObj3[k3];

    if (!O2)
    {
        if (O1 != O)
            return false;
        if (mDrawingSilhouettes)
            return true;
        const float Dc = toWorld(depth1[i]);
        if (obj1[i] != O1 && D1 > Dc && std::fabs(L - Dc) > a1)
            return false;
        return D1 + 1.0f >= L;
    }
    if (a2 >= a1 && a3 >= a1)
        return O1 == O;
    if (O3)
    {
        if (O1 != O)
            return false;
        if (O2 != O)
            return a3 >= a1;
        if (!mDrawingSilhouettes)
            return false;
        if (e1 > 0.0f && e2 > 0.0f && e2 > (e2 + e1) * 0.5f)
            return true;
        return onObjOutline(x, y, obj1, 1);
    }
    if (O1 != O)
        return false;
    if (O2 != O)
    {
        if (e1 > 0.0f && e2 > 0.0f && a1 < 0.1f)
            return true;
        if (e2 <= 0.0f)
            return false;
        return a1 < 0.01f;
    }
    if (!(mDrawingSilhouettes && e1 > 0.0f && e2 > 0.0f))
        return false;
    return e2 > (e2 + e1) * 0.5f;
}
} // namespace Graphics
} // namespace Vyx
