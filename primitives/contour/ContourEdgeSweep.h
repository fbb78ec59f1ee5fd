#pragma once

#include "primitives/contour/ContourSet.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vyx::Tarvik
{

// One sweep over the vertices of a contour set in the order of v (then u)
// that keeps the edges crossing the sweep line in their left-to-right order
// and checks each pair of edges that become neighbours there: it finds
// whether any two edges meet (cross, overlap, touch, or pass within the
// tolerance of the normalization's edge tests), and, when none do, the
// winding numbers on both sides of every edge, each from its left neighbour's
// as the edge enters the line. An edge that has left the line is still
// checked against the vertices that follow within its tolerance. Its work grows as n log n for n edges (the
// sorting and the searches of the line) plus moving the line's entries when
// an edge enters or leaves it. Contours are taken as the normalization takes
// them: repeated consecutive points count once, and contours of fewer than
// three distinct points have no edges.
class ContourEdgeSweep
{
public:
    enum class EResult
    {
        kSeparating, // no edges meet, and each has zero winding on exactly one side
        // The sweep stopped at the first pair of edges that meet, or come
        // within the tolerance of meeting,
        kMeeting,
        // or at the first edge with nonzero winding on both sides (or zero on
        // both) among edges that do not meet below it.
        kEnclosed,
        kNoMemory,
    };

    ContourEdgeSweep(const ZR_Contour_Set_Data* set, int32_t axisU, int32_t axisV)
        : mSet(set), mU(Member(axisU)), mV(Member(axisV))
    {
    }

    EResult Run();

private:
    struct Vertex
    {
        double u, v;
        uint64_t key;       // the sweep order: v, then u
        int32_t prev, next; // neighbours along the contour
    };
    // Edge e runs from vertex e to its next vertex.
    struct Edge
    {
        int32_t lower, upper;  // its ends in the sweep order
        int32_t direction;     // +1 when the contour runs from lower to upper, else -1
        double pad;            // the meeting tolerance of the edge
        double u0, u1, v0, v1; // its bounds, widened by the tolerance
    };

    EResult Sweep();
    void BuildVertices();
    // Whether a comes before b in the sweep.
    bool Before(int32_t a, int32_t b) const { return mVertices[size_t(a)].key < mVertices[size_t(b)].key; }
    // Whether the point lies strictly left of edge e running upward; near is
    // set when it lies within the edge's tolerance of it.
    bool LeftOf(int32_t e, const Vertex& p, bool& near) const;
    // Whether edges e and f meet: apart at once when their widened bounds
    // are.
    bool Meet(int32_t e, int32_t f) const
    {
        const Edge& a = mEdges[size_t(e)];
        const Edge& b = mEdges[size_t(f)];
        if (a.u1 < b.u0 || b.u1 < a.u0 || a.v1 < b.v0 || b.v1 < a.v0)
            return false;
        return MeetNear(a, b);
    }
    bool MeetNear(const Edge& e, const Edge& f) const;

    static float ZR_Point::*Member(int32_t axis)
    {
        return axis == 0 ? &ZR_Point::x : (axis == 1 ? &ZR_Point::y : &ZR_Point::z);
    }

    const ZR_Contour_Set_Data* mSet;
    float ZR_Point::*mU; // the coordinates of the processing axes
    float ZR_Point::*mV;
    std::vector<Vertex> mVertices;
    std::vector<Edge> mEdges;
    std::vector<std::pair<uint64_t, int32_t>> mKeys; // the vertices in sweep order
    std::vector<size_t> mPosition;                   // by edge: its place in the line while it is there
    std::vector<int32_t> mLine;                      // the edges crossing the sweep line, left to right
    std::vector<int32_t> mWinding;                   // by edge: the winding number on its left
    std::vector<size_t> mEnded;                      // edges that left the line within their tolerance below
};

} // namespace Vyx::Tarvik
