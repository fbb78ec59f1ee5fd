#pragma once

#include "primitives/contour/ContourSet.h"

// The fill of contour sets: a single convex contour is cut into a strip of
// triangles, every other set is triangulated by one plane sweep over its
// vertices, which fills the even-odd interior of its contours.

namespace Vyx::Tarvik
{

// A reference to one vertex: the point and its vertex number (position in
// the set's points, or a negative number for a point the sweep computed).
struct ZR_Vertex_Ref
{
    ZR_Point* mPoint = nullptr;
    int32_t mIndex = -666;
};

// A vertex run of a contour, or a crossing of two boundaries.
struct ZR_Sweep_Event
{
    ZR_Sweep_Event* mNext = nullptr;
    ZR_Vertex_Ref mVertexA;
    ZR_Vertex_Ref mNeighbourA;
    ZR_Vertex_Ref mVertexB;
    ZR_Vertex_Ref mNeighbourB;
    int32_t mKind = 0;
    ZR_Vertex_Ref mOwn;
    ZR_Point mOwnPoint = {0.0f, 0.0f, 0.0f};
};

// Pending vertex of one side of a region, newest first.
struct ZR_Chain_Node
{
    ZR_Vertex_Ref mVertex;
    ZR_Chain_Node* mNext = nullptr;
};

// One side of a filled region in the active list.
struct ZR_Boundary
{
    ZR_Boundary* mNext = nullptr;
    ZR_Boundary* mPrev = nullptr;
    ZR_Chain_Node* mChain = nullptr;
    ZR_Vertex_Ref mUpper;
    ZR_Vertex_Ref mLower;
    int32_t mSide = 0; // 0 left boundary (region to its right), 1 right boundary
};

// Fills the set and reports each triangle through output, with context.
// When complete is given it is set to false if the fill had to stop before
// covering the whole set (the triangles already reported stand), true
// otherwise. A set with a coordinate that is not finite (NaN or infinite)
// gives no triangles and is reported incomplete, and so is a nonzero-rule set
// whose normalization gave up (its triangles, if any, stand).
void ZR_Process_Contours(ZR_Contour_Set_Data* set, ZR_Triangle_Output output, void* context,
                         bool* complete = nullptr);

// Frees whatever the sweep left in the record's working lists.
void ZR_Free_Sweep_Lists(ZR_Contour_Processing_Info_S* info);

} // namespace Vyx::Tarvik
