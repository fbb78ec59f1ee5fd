#pragma once

#include <vector>

#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class IIntersectionList;
class IRenderItem;
class IRenderGeom;

// Window positions (pixels, y downward) of a polygon, polyline or lasso.
using Point2DList = std::vector<vec2<float>>;

// A region drawn on the window: its positions are window pixels with the
// origin at the top-left corner and y downward. Initialize takes the view and
// projection of the query from the draw context, and the window size from its
// viewport unless the host gave one.
class VYX_DEVICES_API ISelectionRegion2D : public ISelectionRegion
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;

    void Initialize(ADrawContext& dc, const SelectionContext& sc) override;

    // Width and height of the window in pixels.
    vec2<float> WindowSize() const { return mWindow; }
    void WindowSize(const vec2<float>& size) { mWindow = size; }
    // 1 / width and 1 / height (0 for an empty window).
    vec2<float> InverseWindowSize() const;
    // The view-projection matrix of the query (set by Initialize).
    const Vyx::Objects::ADevMatrix& ViewProjMatrix() const { return mViewProj; }
    void ViewProjMatrix(const Vyx::Objects::ADevMatrix& m) { mViewProj = m; }
    // The smallest window box holding the region.
    virtual void BoundingBox(vec2<float>& min, vec2<float>& max) const = 0;

    // What TestVerticesToBox answers.
    enum EBoxResult : int
    {
        eBoxOutside = 0,  // no vertex in the region
        eBoxPartly = 1,   // some vertices in the region
        eBoxCrossing = 2, // no vertex in it, but an edge crosses it
        eBoxInside = 3,   // every vertex in the region
    };

    // Vertices are projected by ViewProjMatrix() into the window (pixels, y
    // downward) and tested there; the depth is the projected z.
    bool TestVerticesIn(int n, int stride, const float* positions, const Vyx::Objects::ADevMatrix& world,
                        const Vyx::Objects::ALocale* locale, const SelectionContext& sc, NodeState& ns,
                        float& limit, int& index) override;
    Vyx::Objects::SharedMatrix* ComputeTransformMatrix(const SelectionContext& sc, const ADrawContext& dc,
                                                       const Vyx::Objects::ADevMatrix* world) override;

    // How the vertices lie against the region (EBoxResult). Vertices whose
    // `mask` entry is 0 are left out (no mask: all count). The nearest vertex
    // in the region lowers `limit` to its depth and is named by `index` when
    // it is not beyond `limit`. Point lists never answer eBoxCrossing; line
    // lists and strips do when a segment crosses the region.
    virtual int TestVerticesToBox(int n, int stride, const float* positions, int primitiveType,
                                  const Vyx::Objects::ADevMatrix& world, const Vyx::Objects::ALocale* locale,
                                  const SelectionContext& sc, NodeState& ns, float& limit, int& index,
                                  const unsigned char* mask);
    // Projects the vertices for CollectVertices (window x, y and depth): into
    // `out` (3 floats per vertex) when given, else into the node state's
    // projected vertices.
    virtual void TransformVertices(int n, int stride, const float* positions,
                                   const Vyx::Objects::ADevMatrix& world, const Vyx::Objects::ALocale* locale,
                                   NodeState& ns, float* out);
    // Makes a vertex hit record for every projected vertex of the node state
    // (or the ones `indices` names; `sixteenBit` tells their width) that lies
    // in the region within the depth window, adds it to the list and asks
    // the hit callback; stops when the callback stops the query. Each record
    // carries the state's node, path and world matrix, the item and
    // geometry, the vertex index and its depth; its hit point is the state's
    // vertex carried by the state's transform matrix when both are set, else
    // the projected vertex. True when a record was made.
    virtual bool CollectVertices(int n, const void* indices, bool sixteenBit, int primitiveType,
                                 IRenderItem* item, IRenderGeom* geometry, const SelectionContext& sc,
                                 NodeState& ns, IIntersectionList* hits);

    // Whether a window point (pixels, y downward) lies in the region; a
    // region without an inside (a polyline) holds none.
    virtual bool ContainsWindowPoint(const vec2<float>& p) const = 0;

    // Boxes and primitives are projected with the view taken by Initialize;
    // one that reaches behind the eye, or whose depth leaves the selection
    // context's depth window, is outside.
    int CompareToBoundingBox(const SelectionContext& sc, NodeState* ns,
                             const Vyx::Objects::SBox3& box) override;
    int ComparePoint(const vec3<float>& p, float& depth) const override;
    int CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const override;
    int CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                        float& depth) const override;
    // The window pixel of a world point (x, y) with its depth (z); false
    // behind the eye.
    bool ToWindow(const vec3<float>& p, vec3<float>& pixel) const;
    // Whether a window segment crosses the region's outline (a segment
    // wholly inside or wholly outside does not), and one pixel of the
    // region (to find a region lying inside a triangle).
    virtual bool CrossesOutline(const vec2<float>& a, const vec2<float>& b) const = 0;
    virtual vec2<float> AnyPixel() const = 0;

protected:
    // p times the view-projection: normalized device coordinates and depth;
    // false when p lies at or behind the eye (w not positive).
    bool ProjectToNDC(const vec3<float>& p, vec3<float>& ndc) const;
    bool DepthAccepted(float z) const { return z >= mNearFar.x && z <= mNearFar.y; }
    vec2<float> mNearFar{0.0f, 1.0f};

    // Whether the window segment a-b crosses the region; the base asks
    // ContainsWindowPoint at points one pixel apart along it.
    virtual bool CrossesWindowSegment(const vec2<float>& a, const vec2<float>& b) const;
    // A local vertex in the window: x, y in pixels and the projected depth.
    vec3<float> ProjectVertex(const float* p, const Vyx::Objects::ADevMatrix& world,
                              const Vyx::Objects::ALocale* locale) const;
    static bool InDepthWindow(const SelectionContext& sc, float depth);

private:
    int Classify(const vec3<float>* pixels, int count, bool closed) const;

    vec2<float> mWindow{0.0f, 0.0f};
    Vyx::Objects::ADevMatrix mViewProj;
};

// An axis-aligned window rectangle between two corners (both inside).
class VYX_DEVICES_API RectangleRegion : public ISelectionRegion2D
{
public:
    RectangleRegion() = default;
    RectangleRegion(const vec2<float>& min, const vec2<float>& max) : mMin(min), mMax(max) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    int RegionType() const override { return eRegionRectangle; }

    vec2<float> Min() const { return mMin; }
    void Min(const vec2<float>& p) { mMin = p; }
    vec2<float> Max() const { return mMax; }
    void Max(const vec2<float>& p) { mMax = p; }
    void BoundingBox(vec2<float>& min, vec2<float>& max) const override;
    bool ContainsWindowPoint(const vec2<float>& p) const override;
    bool CrossesOutline(const vec2<float>& a, const vec2<float>& b) const override;
    vec2<float> AnyPixel() const override;
    bool IsConvex() const override { return true; }

private:
    vec2<float> mMin{0.0f, 0.0f};
    vec2<float> mMax{0.0f, 0.0f};
};

// A closed polygon (kind 4) or an open polyline (kind 8) of window points.
class VYX_DEVICES_API PolygonRegion : public ISelectionRegion2D
{
public:
    explicit PolygonRegion(bool closed = true) : mClosed(closed) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    int RegionType() const override { return mClosed ? eRegionPolygon : eRegionPolyline; }

    const Point2DList& Points() const { return mPoints; }
    void AddPoint(const vec2<float>& p) { mPoints.push_back(p); }
    void ClearPoints() { mPoints.clear(); }
    // A host option carried with the polygon (copied by region copies).
    bool OptionFlag() const { return mOption; }
    void OptionFlag(bool on) { mOption = on; }
    // A flag byte of the polygon record that region conversion clears.
    unsigned char FlagByte() const { return mFlagByte; }
    void FlagByte(unsigned char value) { mFlagByte = value; }
    void BoundingBox(vec2<float>& min, vec2<float>& max) const override;
    bool ContainsWindowPoint(const vec2<float>& p) const override;
    bool CrossesOutline(const vec2<float>& a, const vec2<float>& b) const override;
    vec2<float> AnyPixel() const override;
    // Closed and without a reflex corner (a polyline holds no inside).
    bool IsConvex() const override;

private:
    Point2DList mPoints;
    bool mClosed;
    bool mOption = false;
    unsigned char mFlagByte = 0;
};

// A free-hand closed outline of window points.
class VYX_DEVICES_API LassoRegion : public ISelectionRegion2D
{
public:
    LassoRegion() = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    int RegionType() const override { return eRegionLasso; }

    const Point2DList& Vertices() const { return mVertices; }
    void AddVertex(const vec2<float>& p) { mVertices.push_back(p); }
    void ClearVertices() { mVertices.clear(); }
    void BoundingBox(vec2<float>& min, vec2<float>& max) const override;
    bool ContainsWindowPoint(const vec2<float>& p) const override;
    bool CrossesOutline(const vec2<float>& a, const vec2<float>& b) const override;
    vec2<float> AnyPixel() const override;
    bool IsConvex() const override;

private:
    Point2DList mVertices;
};

// A window circle.
class VYX_DEVICES_API CircleRegion : public ISelectionRegion2D
{
public:
    CircleRegion() = default;
    CircleRegion(const vec2<float>& center, float radius) : mCenter(center), mRadius(radius) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    int RegionType() const override { return eRegionCircle; }

    vec2<float> Center() const { return mCenter; }
    void Center(const vec2<float>& c) { mCenter = c; }
    float Radius() const { return mRadius; }
    void Radius(float r) { mRadius = r; }
    void BoundingBox(vec2<float>& min, vec2<float>& max) const override;
    bool ContainsWindowPoint(const vec2<float>& p) const override;
    bool CrossesOutline(const vec2<float>& a, const vec2<float>& b) const override;
    vec2<float> AnyPixel() const override;
    bool IsConvex() const override { return true; }

private:
    vec2<float> mCenter{0.0f, 0.0f};
    float mRadius = 0.0f;
};

} // namespace Vyx::Devices
