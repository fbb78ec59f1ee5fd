/*
 * Declares a selection region shaped as an axis-aligned box, given by two corners. Points,
 * segments and triangles are compared one at a time through the Compare methods, which return a
 * place code and write a depth, while TestVerticesIn takes a whole vertex array.
 */
#pragma once

#include "platform/devices/selection/SelectionRegion3D.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
// An axis-aligned box in region space.
class VYX_DEVICES_API CubeRegion : public ISelectionRegion3D
{
public:
    CubeRegion() = default;
    // The corners are stored as given, without sorting, so the caller must pass the lesser value
    // of each axis in minimum.
    CubeRegion(const vec3<float>& minimum, const vec3<float>& maximum) : mMin(minimum), mMax(maximum) {}

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    // Every vertex inside (bounds included) the region, in region space; no depth: the
    // limit stays, the index names the first vertex.
    bool TestVerticesIn(int n, int stride, const float* positions, const Vyx::Objects::ADevMatrix& world,
                        const Vyx::Objects::ALocale* locale, const SelectionContext& sc, NodeState& ns,
                        float& limit, int& index) override;
    int RegionType() const override { return eRegionCube; }

    bool IsConvex() const override { return true; }
    int CompareToBoundingBox(const SelectionContext& sc, NodeState* ns,
                             const Vyx::Objects::SBox3& box) override;
    int ComparePoint(const vec3<float>& p, float& depth) const override;
    int CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const override;
    int CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                        float& depth) const override;

    const vec3<float>& Min() const { return mMin; }
    const vec3<float>& Max() const { return mMax; }

private:
    // A default region spans -1 to 1 on each axis, a box of edge 2 around the origin.
    vec3<float> mMin{-1.0f, -1.0f, -1.0f};
    vec3<float> mMax{1.0f, 1.0f, 1.0f};
};

} // namespace Vyx::Devices
