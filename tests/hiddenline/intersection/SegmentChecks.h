#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "hiddenline/intersection/IERenderNode.h"
#include "platform/devices/meshes/SimpleMesh.h"

// Checks on the segments of result nodes: their ends, their order, whether
// they lie on a box's surface and close into loops.
namespace IntersectionFixtures
{
using namespace Vyx;
using Graphics::IntersectionEdges::IERenderNode;

inline std::vector<float> SegmentsOf(IERenderNode* node)
{
    std::vector<float> out;
    if (!node)
        return out;
    auto* mesh = static_cast<Devices::SimpleMesh*>(node->RenderGeometry());
    EXPECT_EQ(mesh->PrimitiveType(), Objects::EPRIMITIVE_LINELIST);
    for (const vec3<float>& p : mesh->Positions())
        out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

// Segments with their ends in lexicographic order, sorted.
inline std::vector<float> Sorted(const std::vector<float>& s)
{
    std::vector<std::array<float, 6>> segs;
    for (size_t i = 0; i + 6 <= s.size(); i += 6)
    {
        std::array<float, 6> g;
        std::copy(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(i + 6), g.begin());
        if (std::lexicographical_compare(g.begin() + 3, g.end(), g.begin(), g.begin() + 3))
            std::rotate(g.begin(), g.begin() + 3, g.end());
        // Coarse keys so that rounding does not change the order.
        for (float& v : g)
            v = std::round(v * 1e3f) / 1e3f;
        segs.push_back(g);
    }
    std::sort(segs.begin(), segs.end());
    std::vector<float> out;
    for (const auto& g : segs)
        out.insert(out.end(), g.begin(), g.end());
    return out;
}

inline double Length(const std::vector<float>& s)
{
    double total = 0;
    for (size_t i = 0; i + 6 <= s.size(); i += 6)
        total += std::hypot(s[i] - s[i + 3], s[i + 1] - s[i + 4], s[i + 2] - s[i + 5]);
    return total;
}

inline bool OnSurface(const float* p, const float* lo, const float* hi)
{
    bool onFace = false;
    for (int k = 0; k < 3; ++k)
    {
        if (p[k] < lo[k] - 1e-4f || p[k] > hi[k] + 1e-4f)
            return false;
        onFace = onFace || std::fabs(p[k] - lo[k]) < 1e-4f || std::fabs(p[k] - hi[k]) < 1e-4f;
    }
    return onFace;
}

// Every end point meets an even number of segment ends: the loop closes.
inline void ExpectClosed(const std::vector<float>& s)
{
    std::map<std::array<long, 3>, int> ends;
    for (size_t i = 0; i + 3 <= s.size(); i += 3)
        ++ends[{std::lround(s[i] * 1e3), std::lround(s[i + 1] * 1e3), std::lround(s[i + 2] * 1e3)}];
    for (const auto& [point, count] : ends)
        EXPECT_EQ(count % 2, 0) << point[0] << " " << point[1] << " " << point[2];
}
} // namespace IntersectionFixtures
