#pragma once

#include "primitives/contour/ContourSet.h"

#include <vector>

// Normalization of a nonzero-winding contour set into an even-odd set with
// the same filled area: the contours are cut into a planar graph where edges
// cross or overlap, each edge is classified by the winding numbers on its two
// sides, and the edges between zero and nonzero winding are traced into new
// contours.

namespace Vyx::Tarvik
{

struct ZR_Graph_Edge;

struct ZR_Graph_Vertex
{
    ZR_Graph_Edge* mIn = nullptr;
    ZR_Graph_Edge* mOut = nullptr;
    ZR_Graph_Vertex* mRingPrev = this; // ring of vertices at the same place
    ZR_Graph_Vertex* mRingNext = this;
    ZR_Graph_Vertex* mInputFirst = nullptr; // the input edge the vertex lies on
    ZR_Graph_Vertex* mInputLast = nullptr;
    float mT = 0.0f; // position along that input edge
    ZR_Point mPoint = {0.0f, 0.0f, 0.0f};
    int32_t mOperand = 0;
    int32_t mIndex = -1; // position in the set's points of an input vertex; -1 for an inserted one
};

struct ZR_Graph_Edge
{
    int32_t mClass0 = 0;
    int32_t mClass1 = 0;
    int32_t mOperand = 0;
    bool mTouched = false;
    ZR_Graph_Vertex* mStart = nullptr;
    ZR_Graph_Vertex* mEnd = nullptr;
    ZR_Graph_Edge* mRingPrev = this; // ring of coincident edges
    ZR_Graph_Edge* mRingNext = this;
};

struct ZR_Graph_Contour
{
    ZR_Graph_Contour* mNext = nullptr;
    ZR_Graph_Vertex* mFirst = nullptr;
    int32_t mOperand = 0;
};

// Joins the vertex rings of a and b; false (nothing changed) when b is
// already in a's ring.
bool ZR_Splice_Rings(ZR_Graph_Vertex* a, ZR_Graph_Vertex* b);

// A new set (count 0, owning its arrays, fill rule 0) covering the area the
// set covers under its own fill rule. A set whose edges one sweep finds apart,
// each between zero and nonzero winding, is copied without building the
// graph (ContourEdgeSweep). Fill rule 2 marks a result that is not
// that area: a copy of the set when the tracing gave up, or a set of no
// contours when the work passed its limit (about 130,000 crossings between
// the set's edges; the search for meeting edges looks only at edges near
// each other). Null when memory runs out or a coordinate is not finite.
ZR_Contour_Set_Data* ZR_Normalize_Contours(ZR_Contour_Set_Data* set, int32_t mode);

// The even-odd interior of a set whose edges meet, traced: a new set (count
// 0, owning its arrays, fill rule 0) whose contours neither cross nor
// overlap (they may meet at vertices; coincident edges are traced once or,
// in even numbers, not at all), its processing record marked traced. For each
// of its points, sources gets the position of the set's point it copies
// exactly, or -1 for a point made where edges cross or meet. Fill rule 2
// marks a result that is not that area (the tracing gave up, or the work
// passed its limit). Null when memory runs out or a coordinate is not finite.
ZR_Contour_Set_Data* ZR_Trace_Even_Odd(ZR_Contour_Set_Data* set, std::vector<int32_t>& sources);

} // namespace Vyx::Tarvik
