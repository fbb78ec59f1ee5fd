#pragma once

#include "foundation/Export.h"
#include <memory>

#include "platform/objects/geometry/ListOfPoints3D.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/XPlane.h"
#include "stylization/clipping/BoundaryRep.h"
#include "stylization/clipping/EdgeTable.h"
#include "stylization/clipping/Polygon.h"

namespace Vyx::Graphics
{

// Points of a section in its own 2D frame.
using ListOfPoint2D = Objects::_ArrayList<vec2<float>>;

// Turns the points of a planar clip polyline into convex prisms standing on
// its plane: without invert the pieces cover the section polygon, with invert
// the rest of a rectangle around everything clipped (the polygon cut out
// through a bridge; the rectangle's own edges give no planes). A convex
// section of at most six vertices is one piece; any other is decomposed by an
// edge table. The owner sets mPoints, mBox and mInvert, then calls Build and
// GenerateBoundaryReps. Not thread-safe: the owner serializes its use.
class VYX_GRAPHICS_API ClipPlaneBuilder
{
public:
    // Points agree within this per coordinate; a section is planar within
    // kPlanarTolerance.
    static constexpr double kPointTolerance = Polygon::kPointTolerance;
    static constexpr double kPlanarTolerance = 1e-4;

    // A 2D operation on the section, run by Apply in the section's frame.
    class Process
    {
    public:
        virtual ~Process() = default;
        virtual void Execute(ListOfPoint2D& points, const vec2<float> rectangle[4]);
        virtual void Execute(ListOfPoint2D& points);

        bool mNeedsRectangle = false; // called with the bounding rectangle
        bool mWriteBack = false;      // the 2D result replaces the section
    };
    // The turn direction: 1 counter-clockwise, 2 clockwise, 0 mixed.
    class PolyLineDirection : public Process
    {
    public:
        using Process::Execute;
        void Execute(ListOfPoint2D& points) override;
        int mDirection = 0;
    };
    // Whether some turn differs in side from the first.
    class ConcavePolygon2d : public Process
    {
    public:
        using Process::Execute;
        void Execute(ListOfPoint2D& points) override;
        int mConcave = 0;
    };
    // Closes an open section along the rectangle.
    class CloseSectioning2d : public Process
    {
    public:
        using Process::Execute;
        void Execute(ListOfPoint2D& points, const vec2<float> rectangle[4]) override;
    };
    // The keyhole polygon: the rectangle with the section cut out; mStart
    // and mEnd index its stretch along the rectangle.
    class InvertCloseSectioning2d : public Process
    {
    public:
        using Process::Execute;
        void Execute(ListOfPoint2D& points, const vec2<float> rectangle[4]) override;
        int mStart = -1;
        int mEnd = -1;
    };

    ClipPlaneBuilder();
    // A copy takes everything but the edge table; its next Build decomposes again.
    ClipPlaneBuilder(const ClipPlaneBuilder& other);
    ClipPlaneBuilder& operator=(const ClipPlaneBuilder& other);
    ~ClipPlaneBuilder();

    // Rebuilds the section from mPoints, mBox and mInvert. False for fewer
    // than two points, a section that is not planar, a section with no
    // normal, or want of memory.
    bool Build();
    // Appends one representation per usable piece; true when the set holds any.
    bool GenerateBoundaryReps(BoundaryRepSet& set);
    void Apply(Process& process);
    bool Decompose();
    bool BuildBoundaryRep(const Polygon& piece, bool flip, BoundaryRep& rep, bool testOverlap) const;
    bool IsBoundaryEdge(const vec3<float>& a, const vec3<float>& b) const;
    void FitNormal();
    bool IsConcave();
    bool IsClosed() const;
    bool IsPlanar() const;
    bool Invert();
    bool Close();
    void ExtendEndsToBound();
    void Reset();
    const EdgeTable* Table() const { return mEdgeTable.get(); }

    static vec3<float> Centroid(const Objects::ListOfPoints3D<float>& points);
    // p moved onto the plane along its unit normal.
    static vec3<float> ProjectToPlane(const vec3<float>& p, const Objects::XPlane<float>& plane);

    Objects::ListOfPoints3D<float> mPoints;
    Objects::ListOfPoints3D<float> mSection;
    Objects::ListOfPoints3D<float> mBorder;
    vec3<float> mNormal{0, 0, 1};
    Objects::SBox3 mBox;
    Objects::SBox3 mBound;
    vec4<float> mCapPlane0{0, 0, 0, 0};
    vec4<float> mCapPlane1{0, 0, 0, 0};
    bool mUseCapPlane0 = false;
    bool mUseCapPlane1 = false;
    bool mInvert = false;
    int mMaxPieceVertices = 6;

private:
    std::unique_ptr<EdgeTable> mEdgeTable;
};

} // namespace Vyx::Graphics
