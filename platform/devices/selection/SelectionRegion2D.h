#pragma once

#include <vector>

#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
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

private:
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

private:
    vec2<float> mCenter{0.0f, 0.0f};
    float mRadius = 0.0f;
};

} // namespace Vyx::Devices
