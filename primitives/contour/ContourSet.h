#pragma once

#include <cstdint>

// Contour sets: the records that carry sets of closed planar polygon contours
// into the contour service, and the record the service keeps with each set
// between fills.

namespace Vyx::Tarvik
{

// One contour point. Points are passed as packed arrays of such triples.
struct ZR_Point
{
    float x;
    float y;
    float z;
};

struct ZR_Boundary;
struct ZR_Sweep_Event;

// The callback of a fill: three points (three floats each), pointers to
// their vertex numbers, and the client's context.
typedef void (*ZR_Triangle_Output)(const float* a, const float* b, const float* c, const int32_t* ia,
                                   const int32_t* ib, const int32_t* ic, void* context);

// A four-argument triangle function with its context, for ZR_Forward_Output.
typedef void (*ZR_Forward_Function)(const float* a, const float* b, const float* c, void* context);

struct ZR_Output_Closure
{
    ZR_Forward_Function mFunction;
    void* mContext;
};

// Adapts a ZR_Output_Closure (passed as the context) to ZR_Triangle_Output;
// the vertex numbers are dropped.
void ZR_Forward_Output(const float* a, const float* b, const float* c, const int32_t* ia, const int32_t* ib,
                       const int32_t* ic, void* context);

class ZR_Object
{
public:
    virtual ~ZR_Object();
};

// A reference-counted object. A new object starts at 0; the holder that
// brings the count from 1 to 0 destroys it.
class ZR_Counted : public ZR_Object
{
public:
    ZR_Counted() = default;
    ZR_Counted(const ZR_Counted&) = delete;
    ZR_Counted& operator=(const ZR_Counted&) = delete;

    virtual ZR_Counted* Copy() const = 0;

    void AddRef();
    // Returns true when this call destroyed the object.
    bool Release();

    int32_t mRefCount = 0;
};

// Processing state kept with a set: projection axes, fill rule, the
// synthetic vertex numbers of the fill in progress and the self-intersection
// state found by the normalization.
class ZR_Contour_Processing_Info
{
public:
    virtual ~ZR_Contour_Processing_Info();

    void* mUserContext = nullptr;
    int32_t mAxisU = -1;
    int32_t mAxisV = -1;
    int32_t mNextSyntheticIndex = 0;
    int32_t mFillRule = 0;
    int32_t mSelfIntersection = -1;
};

// Adds the working lists of the sweep; all empty between fills.
class ZR_Contour_Processing_Info_S : public ZR_Contour_Processing_Info
{
public:
    ~ZR_Contour_Processing_Info_S() override;

    ZR_Boundary* mBoundaries = nullptr;        // active boundaries, left to right
    ZR_Sweep_Event* mEvents = nullptr;         // events still to process, in sweep order
    ZR_Sweep_Event* mSpentCrossings = nullptr; // crossings processed, kept until the sweep ends
    ZR_Triangle_Output mOutput = nullptr;
    // Set on the even-odd copy that the normalization makes of a set whose
    // edges a sweep found apart (no two meet, no vertex near another edge):
    // the fill then skips its search for vertices lying on other edges.
    bool mEdgesApart = false;
    // Set on a set the normalization traced: its contours neither cross nor
    // overlap, so the fill sweeps it as it is.
    bool mTraced = false;
};

class ZR_Contour_Set_Data : public ZR_Counted
{
public:
    // A set of contours: counts[i] points for contour i, all points in one
    // array. With own, the arrays are copied and freed with the set;
    // otherwise they stay the caller's.
    ZR_Contour_Set_Data(int32_t contourCount, const int32_t* counts, const ZR_Point* points, bool own);
    // A set of one contour of pointCount points.
    ZR_Contour_Set_Data(int32_t pointCount, const ZR_Point* points, bool own);
    ~ZR_Contour_Set_Data() override;

    // Replaces borrowed arrays by owned copies. Returns false, leaving an
    // empty set, when the copies cannot be allocated.
    bool OwnArrays();

    // A new set (count 0) with the same contours and fill rule 0, or null
    // when it cannot be allocated.
    ZR_Contour_Set_Data* Copy() const override;

    // The processing record, created with its defaults when absent (null on
    // allocation failure).
    ZR_Contour_Processing_Info_S* ProcessingInfo();

    int32_t mContourCount = 0;
    int32_t mSingleCount = 0;
    int32_t* mCounts = nullptr;
    ZR_Point* mPoints = nullptr;
    int32_t mFillRule = 0;
    int32_t mPointCount = 0;
    bool mOwnsArrays = false;
    ZR_Contour_Processing_Info_S* mProcessingInfo = nullptr;
    ZR_Contour_Set_Data* mNormalized = nullptr;

private:
    void MakeEmpty();
};

// Holder operations. Release: nothing when the holder is empty, otherwise
// releases its object and empties it.
void ZR_Release_Holder(ZR_Contour_Set_Data*& holder);
// Makes a one-contour set owning copies of the points and holds it,
// releasing what the holder held before. Returns false when the set cannot
// be made (the holder is then empty).
bool ZR_Hold_Contour(ZR_Contour_Set_Data*& holder, int32_t pointCount, const ZR_Point* points);

} // namespace Vyx::Tarvik
