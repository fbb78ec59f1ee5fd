/*
 * Implements the storage and lifetime of contour sets, with the reference counting they share. A
 * set starts out pointing at the caller's arrays or at a count held inside itself, and OwnArrays
 * swaps these for heap copies that the destructor frees. Because construction cannot report a
 * failed allocation, callers asking for ownership look at mOwnsArrays afterwards, as
 * ZR_Hold_Contour does.
 */
#include "primitives/contour/ContourSet.h"

#include "primitives/contour/ContourFill.h"

#include <atomic>
#include <cstring>
#include <new>

namespace Vyx::Tarvik
{

void ZR_Forward_Output(const float* a, const float* b, const float* c, const int32_t*, const int32_t*,
                       const int32_t*, void* context)
{
    const ZR_Output_Closure* closure = static_cast<const ZR_Output_Closure*>(context);
    if (closure && closure->mFunction)
        closure->mFunction(a, b, c, closure->mContext);
}

ZR_Object::~ZR_Object() = default;

void ZR_Counted::AddRef()
{
    std::atomic_ref<int32_t>(mRefCount).fetch_add(1, std::memory_order_relaxed);
}

bool ZR_Counted::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before the delete.
    if (std::atomic_ref<int32_t>(mRefCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete this;
        return true;
    }
    return false;
}

ZR_Contour_Processing_Info::~ZR_Contour_Processing_Info() = default;

ZR_Contour_Processing_Info_S::~ZR_Contour_Processing_Info_S()
{
    ZR_Free_Sweep_Lists(this);
}

namespace
{
int32_t SumCounts(int32_t contourCount, const int32_t* counts)
{
    if (contourCount <= 0 || !counts)
        return 0;
    int32_t sum = 0;
    // Zero and negative counts add nothing: counts of 4, -1 and 3 give 7.
    for (int32_t i = 0; i < contourCount; ++i)
        if (counts[i] > 0)
            sum += counts[i];
    return sum;
}
} // namespace

ZR_Contour_Set_Data::ZR_Contour_Set_Data(int32_t contourCount, const int32_t* counts, const ZR_Point* points,
                                         bool own)
    : mContourCount(contourCount), mCounts(const_cast<int32_t*>(counts)),
      mPoints(const_cast<ZR_Point*>(points)), mPointCount(SumCounts(contourCount, counts))
{
    // Without counts the contours cannot be delimited, so the set becomes empty whatever
    // contourCount says.
    if (!mCounts)
        mContourCount = 0;
    if (own)
        OwnArrays();
}

ZR_Contour_Set_Data::ZR_Contour_Set_Data(int32_t pointCount, const ZR_Point* points, bool own)
    : mContourCount(pointCount > 0 ? 1 : 0), mSingleCount(pointCount > 0 ? pointCount : 0),
      mCounts(&mSingleCount), mPoints(const_cast<ZR_Point*>(points)), mPointCount(mSingleCount)
{
    if (own)
        OwnArrays();
}

ZR_Contour_Set_Data::~ZR_Contour_Set_Data()
{
    delete mProcessingInfo;
    if (mOwnsArrays)
    {
        delete[] mCounts;
        delete[] mPoints;
    }
    // Gives up one reference, so whatever is stored in mNormalized must have been counted for this
    // set.
    if (mNormalized)
        mNormalized->Release();
}

// Drops the pointers without freeing them, so it may only run while the arrays are still borrowed.
void ZR_Contour_Set_Data::MakeEmpty()
{
    mContourCount = 0;
    mSingleCount = 0;
    mCounts = &mSingleCount;
    mPoints = nullptr;
    mPointCount = 0;
    mOwnsArrays = false;
}

bool ZR_Contour_Set_Data::OwnArrays()
{
    if (mOwnsArrays)
        return true;
    // A set of no contours still gets a zero-length array, which is not null, so null here means
    // only failure.
    int32_t* counts = new (std::nothrow) int32_t[mContourCount > 0 ? mContourCount : 0];
    ZR_Point* points = nullptr;
    if (counts && mPoints && mPointCount > 0)
    {
        points = new (std::nothrow) ZR_Point[mPointCount];
        if (!points)
        {
            delete[] counts;
            counts = nullptr;
        }
    }
    if (!counts)
    {
        MakeEmpty();
        return false;
    }
    if (mContourCount > 0)
        std::memcpy(counts, mCounts, sizeof(int32_t) * mContourCount);
    if (points)
        std::memcpy(points, mPoints, sizeof(ZR_Point) * mPointCount);
    // The members change only after both copies are complete, since the copying reads through the
    // old pointers.
    mCounts = counts;
    mPoints = points;
    mOwnsArrays = true;
    return true;
}

ZR_Contour_Set_Data* ZR_Contour_Set_Data::Copy() const
{
    ZR_Contour_Set_Data* copy =
        new (std::nothrow) ZR_Contour_Set_Data(mContourCount, mCounts, mPoints, false);
    if (!copy)
        return nullptr;
    copy->mPointCount = mPointCount;
    // A borrowed one-contour count lives in the source object; the copy keeps
    // its own so that it stays valid after the source is gone.
    if (mCounts == &mSingleCount)
    {
        copy->mSingleCount = mSingleCount;
        copy->mCounts = &copy->mSingleCount;
    }
    // Until this call the copy shares the source's heap arrays without owning them; on failure
    // OwnArrays has emptied it, so deleting it leaves the source's arrays alone.
    if (mOwnsArrays && !copy->OwnArrays())
    {
        delete copy;
        return nullptr;
    }
    return copy;
}

ZR_Contour_Processing_Info_S* ZR_Contour_Set_Data::ProcessingInfo()
{
    if (!mProcessingInfo)
        mProcessingInfo = new (std::nothrow) ZR_Contour_Processing_Info_S();
    return mProcessingInfo;
}

void ZR_Release_Holder(ZR_Contour_Set_Data*& holder)
{
    if (!holder)
        return;
    ZR_Contour_Set_Data* held = holder;
    // Emptied before the release, so code run by the destruction never finds a dangling pointer in
    // the holder.
    holder = nullptr;
    held->Release();
}

bool ZR_Hold_Contour(ZR_Contour_Set_Data*& holder, int32_t pointCount, const ZR_Point* points)
{
    ZR_Release_Holder(holder);
    ZR_Contour_Set_Data* set = new (std::nothrow) ZR_Contour_Set_Data(pointCount, points, true);
    if (!set)
        return false;
    if (pointCount > 0 && points && !set->mOwnsArrays)
    {
        // Nothing has been counted yet, so a plain delete is right here; Release would take the
        // count from 0 to -1 and destroy nothing.
        delete set;
        return false;
    }
    set->AddRef();
    holder = set;
    return true;
}

} // namespace Vyx::Tarvik
