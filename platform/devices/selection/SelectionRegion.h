#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Objects
{
class ADevMatrix;
class ALocale;
class SBox3;
class SharedMatrix;
} // namespace Vyx::Objects

namespace Vyx::Devices
{
class ADrawContext;
class IRenderGeom;
class NodeState;
class SelectionContext;

// Kinds of selection regions, in the low 28 bits of RegionType(); the high
// bits carry flags.
enum ERegionType : int
{
    eRegionRectangle = 1,
    eRegionPoint = 2,
    eRegionPolygon = 4,
    eRegionPolyline = 8,
    eRegionCircle = 16,
    eRegionLasso = 32,
    eRegionCube = 64,
    eRegionSphere = 128,
    eRegionCylinder = 256,
};
constexpr int kRegionKindMask = 0x0fffffff;

// How a box or a primitive lies to a region.
enum ERegionCompare : int
{
    eRegionOutside = 0,
    eRegionCrossing = 1,
    eRegionInside = 2,
};

// The region a selection query tests against; found per kind through
// GetInterface.
class VYX_DEVICES_API ISelectionRegion : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    virtual int RegionType() const = 0;
    // Prepares the region for one query on a draw context (the context's
    // camera is active); regions that need nothing of it keep the default.
    virtual void Initialize(ADrawContext& dc, const SelectionContext& sc);

    // Whether all n vertices (each `stride` floats, x, y, z first, in the
    // node's local frame, placed by `world` and the locale) lie in the region
    // within the context's depth window. On true, `limit` is lowered to the
    // nearest vertex's projected depth when the region has depths, and
    // `index` names that vertex. A nearest depth beyond `limit` answers
    // false. The base region tests nothing and answers false.
    virtual bool TestVerticesIn(int n, int stride, const float* positions,
                                const Vyx::Objects::ADevMatrix& world, const Vyx::Objects::ALocale* locale,
                                const SelectionContext& sc, NodeState& ns, float& limit, int& index);
    // The matrix that carries a local point into the region's frame: the
    // given world matrix (the draw context's when none is given) followed by
    // the region's own view. A new matrix the caller releases, or null when
    // the region has no such frame (the base region).
    virtual Vyx::Objects::SharedMatrix* ComputeTransformMatrix(const SelectionContext& sc,
                                                               const ADrawContext& dc,
                                                               const Vyx::Objects::ADevMatrix* world);

    // Where a world box lies: outside, crossing or inside. Kinds without a
    // box test answer crossing, so that nothing is culled wrongly.
    virtual int CompareToBoundingBox(const SelectionContext& sc, NodeState* ns,
                                     const Vyx::Objects::SBox3& box);
    // Where a world point, segment or triangle lies. `depth` receives the
    // projected depth of the nearest point that meets the region (regions
    // without a depth give 0). Kinds without these tests answer outside.
    virtual int ComparePoint(const vec3<float>& p, float& depth) const;
    virtual int CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const;
    virtual int CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                                float& depth) const;
    // Whether the region is convex: a shape whose corners all lie in a
    // convex region lies in it whole. The base region answers false.
    virtual bool IsConvex() const;
    // Triangles named by `indices` (three per triangle) over vertices laid
    // out as for TestVerticesIn. TestTrianglesIn: every triangle lies wholly
    // in the region; TestTrianglesCrossing: at least one meets it (crosses
    // its outline, lies in it or holds it). Both compare the triangles in
    // world space (CompareTriangle) and, on true, lower `limit` to the
    // nearest depth of the triangles that count; a nearest depth beyond
    // `limit` answers false.
    virtual bool TestTrianglesIn(int count, const int* indices, int stride, const float* positions,
                                 const Vyx::Objects::ADevMatrix& world, const Vyx::Objects::ALocale* locale,
                                 const SelectionContext& sc, NodeState& ns, float& limit);
    virtual bool TestTrianglesCrossing(int count, const int* indices, int stride, const float* positions,
                                       const Vyx::Objects::ADevMatrix& world,
                                       const Vyx::Objects::ALocale* locale, const SelectionContext& sc,
                                       NodeState& ns, float& limit);
    // The hit point reported for a geometry met as a whole: the centre of its
    // model box.
    virtual vec3<float> GetIntersectionPoint(IRenderGeom* geometry, NodeState& ns);

protected:
    // A local vertex carried into world space by the matrix and the locale.
    static vec3<float> ToWorld(const float* p, const Vyx::Objects::ADevMatrix& world,
                               const Vyx::Objects::ALocale* locale);
};

} // namespace Vyx::Devices
