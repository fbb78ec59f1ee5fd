/*
 * Declares a sphere region held as a centre and radius that are already in world space, and tests
 * points, segments, triangles, boxes and vertex arrays against it. It derives from
 * ISelectionRegion directly, so it has no world matrix of its own; the matrix given to
 * TestVerticesIn comes from the caller.
 */
#pragma once

#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
// A sphere in world space.
class VYX_DEVICES_API SphereRegion : public ISelectionRegion
{
public:
    // Yields the unit sphere at the origin through the member initializers.
    SphereRegion() = default;
    SphereRegion(const vec3<float>& center, float radius) : mCenter(center), mRadius(radius) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    // Every vertex inside (bounds included) the region; no depth: the
    // limit stays, the index names the first vertex.
    bool TestVerticesIn(int n, int stride, const float* positions, const Vyx::Objects::ADevMatrix& world,
                        const Vyx::Objects::ALocale* locale, const SelectionContext& sc, NodeState& ns,
                        float& limit, int& index) override;
    int RegionType() const override { return eRegionSphere; }

    // A sphere is convex, so a segment or triangle with all its corners inside lies inside as a
    // whole.
    bool IsConvex() const override { return true; }
    int CompareToBoundingBox(const SelectionContext& sc, NodeState* ns,
                             const Vyx::Objects::SBox3& box) override;
    int ComparePoint(const vec3<float>& p, float& depth) const override;
    int CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const override;
    int CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                        float& depth) const override;

    const vec3<float>& WorldSpaceCenter() const { return mCenter; }
    float WorldSpaceRadius() const { return mRadius; }

private:
    vec3<float> mCenter{0.0f, 0.0f, 0.0f};
    float mRadius = 1.0f;
};

} // namespace Vyx::Devices
