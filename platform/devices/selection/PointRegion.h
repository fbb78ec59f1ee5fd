#pragma once

#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class ADrawContext;
class SelectionContext;

// A pick point in normalized device coordinates (x and y from -1 to 1, y
// up) with an aperture in pixels around it. As a window region its position
// is the pixel under that point in the window of WindowSize().
class VYX_DEVICES_API PointRegion : public ISelectionRegion2D
{
public:
    PointRegion() = default;
    PointRegion(float x, float y, float aperture = 3.0f) : mPoint{x, y}, mAperture(aperture) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    int RegionType() const override { return eRegionPoint; }

    // Also takes the pick segment from the near to the far plane, by which
    // boxes far from the pick are rejected before they are projected.
    void Initialize(ADrawContext& dc, const SelectionContext& sc) override;
    // The pick point meets what projects within its aperture: a point is
    // inside, a segment or triangle crossing; a box is never inside.
    int CompareToBoundingBox(const SelectionContext& sc, NodeState* ns,
                             const Vyx::Objects::SBox3& box) override;
    int ComparePoint(const vec3<float>& p, float& depth) const override;
    int CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const override;
    int CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                        float& depth) const override;
    bool CrossesOutline(const vec2<float>& a, const vec2<float>& b) const override;
    vec2<float> AnyPixel() const override { return WindowPoint(); }
    bool IsConvex() const override { return true; }
    // The aperture in normalized units per axis, for the window.
    vec2<float> ApertureNDC() const;

    vec2<float> Point() const { return mPoint; }
    void Point(const vec2<float>& p) { mPoint = p; }
    // The point in window pixels (y downward), and setting it from there.
    vec2<float> WindowPoint() const;
    void WindowPoint(const vec2<float>& p);
    void BoundingBox(vec2<float>& min, vec2<float>& max) const override;
    // Within the aperture (in pixels) of the window point.
    bool ContainsWindowPoint(const vec2<float>& p) const override;
    float Aperture() const { return mAperture; }
    // Whether boxes are compared with the pick segment (set by Initialize
    // when the view gives one): the comparison then answers outside for a
    // box only if it does for every box that this one contains.
    bool SegmentReady() const { return mSegmentReady; }
    void Aperture(float pixels) { mAperture = pixels; }

    // The world-space pick ray: from the point on the near plane towards the
    // same point on the far plane (the direction is not normalized).
    Vyx::Objects::Ray<float> GetRay(const ADrawContext& dc) const;
    // Whether the world point p projects within the aperture of the pick
    // point, at a depth inside the context's near/far window and not beyond
    // `limit`; `projected` receives its normalized device coordinates
    // (x, y and the depth z).
    bool IntersectPoint(const vec3<float>& p, const ADrawContext& dc, const SelectionContext& sc,
                        vec3<float>& projected, float limit) const;

private:
    // Whether the pick segment through the accepted depths, widened by the
    // aperture's world size where it runs, meets the box.
    bool SegmentMeetsBox(const Vyx::Objects::SBox3& box) const;
    // Whether the box lies wholly outside one of the planes that bound the
    // points projecting within the aperture at an accepted depth.
    bool BeyondAPlane(const Vyx::Objects::SBox3& box) const;

    vec2<float> mPoint{0.0f, 0.0f};
    float mAperture = 3.0f;
    bool mSegmentReady = false;
    vec3<float> mNear{0.0f, 0.0f, 0.0f}, mAlong{0.0f, 0.0f, 0.0f};
    // The widening at the segment's near end and its growth to the far end.
    float mWidenNear = 0.0f, mWidenGrowth = 0.0f;
    // Those planes, inside where a.p + d <= 0: x beyond the aperture's right
    // and left, y above and below, depth beyond the far and the near clip.
    double mPlanes[6][4] = {};
};

} // namespace Vyx::Devices
