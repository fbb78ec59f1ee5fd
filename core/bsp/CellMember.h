#pragma once

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/CoreTypes.h"
#include "core/ExactClass.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
// A member of a BSP cell as a traversal tests it before it reads the node:
// the member's world box rounded outwards to floats (it contains the node's
// exact box) and flags. The cell keeps its members in a packed form
// (CellEntries) and hands runs of them out in this form.
struct CellMember
{
    enum EFlags : uint32_t
    {
        // A plain geometry node (of exactly that class) with a bounded box
        // and none of the bits that let a pass cull it by anything but its
        // kept world box (never-culled bits, a style) when it was added.
        ePlainGeometry = 0x1,
        // The node had no locale of its own when it was added.
        eNoLocale = 0x2,
        // The node's box is no wider than one float step on every axis (the
        // box of a point, which some tests grow first).
        ePointLike = 0x4,
        // The box below holds the node's box; without it the box is not
        // given (an unbounded node) and the member is never plain.
        eBounded = 0x8
    };

    float mMin[3];
    float mMax[3];
    uint32_t mFlags;
    uint32_t mUnused;

    bool IsPlainGeometry() const { return (mFlags & ePlainGeometry) != 0; }
    bool HasNoLocale() const { return (mFlags & eNoLocale) != 0; }
    bool IsPointLike() const { return (mFlags & ePointLike) != 0; }
    bool IsBounded() const { return (mFlags & eBounded) != 0; }
    // The box as a double box.
    Objects::SBox3 Box() const
    {
        return Objects::SBox3(vec3<double>{mMin[0], mMin[1], mMin[2]}, vec3<double>{mMax[0], mMax[1], mMax[2]});
    }

    // Whether `box` is finite, not empty and not the infinite box.
    static bool IsBoundedBox(const Objects::SBox3& box)
    {
        bool bounded = !box.IsEmpty() && !IsInfiniteBox(box);
        for (int a = 0; a < 3 && bounded; ++a)
            bounded = std::isfinite(box.mMin[a]) && std::isfinite(box.mMax[a]);
        return bounded;
    }
    // The flags of `node` with world box `box`, but for eBounded, which
    // the form that keeps the box decides.
    static uint32_t FlagsOf(ARenderNode* node, const Objects::SBox3& box, bool bounded)
    {
        uint32_t flags = 0;
        if (bounded)
        {
            bool point = true;
            for (int a = 0; a < 3 && point; ++a)
            {
                // Far wider than a float step at its place: no point (the
                // common case, without the rounding below).
                const double lo = std::fabs(box.mMin[a]), hi = std::fabs(box.mMax[a]);
                const double size = lo > hi ? lo : hi;
                if (box.mMax[a] - box.mMin[a] > 0x1p-22 * size + 0x1p-126)
                    point = false;
                else
                    point = !(Up(box.mMax[a]) > std::nextafter(Down(box.mMin[a]), INFINITY));
            }
            if (point)
                flags |= ePointLike;
        }
        if (node && IsExactly<GeometryNode>(*node))
        {
            auto* g = static_cast<GeometryNode*>(node);
            if (bounded && !g->Test(ItemFlag::NeverCulled | ItemFlag::HasStyle))
                flags |= ePlainGeometry;
            if (!g->Locale())
                flags |= eNoLocale;
        }
        return flags;
    }

    // The member `node` whose world box is `box`, its box rounded to the
    // nearest floats outside.
    static CellMember Of(ARenderNode* node, const Objects::SBox3& box)
    {
        CellMember m;
        const bool bounded = IsBoundedBox(box);
        for (int a = 0; a < 3; ++a)
        {
            m.mMin[a] = bounded ? Down(box.mMin[a]) : 0.0f;
            m.mMax[a] = bounded ? Up(box.mMax[a]) : 0.0f;
        }
        m.mFlags = FlagsOf(node, box, bounded) | (bounded ? eBounded : 0u);
        m.mUnused = 0;
        return m;
    }

    // Requests the memory a visit of the member reads first: all the lines
    // of a node as large as a geometry node (its identity, traversal mark,
    // world box and the render item it carries inside).
    // The count is fixed, the most lines such a node may span (a line
    // beyond its end is requested for nothing), so that the requests take
    // no loop.
    static void Prefetch(const ARenderNode* node)
    {
        constexpr size_t kLines = (sizeof(GeometryNode) + 63 + 63) / 64;
        const char* first = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(node) & ~uintptr_t(63));
        for (size_t line = 0; line < kLines; ++line)
            __builtin_prefetch(first + line * 64);
    }

    // The float nearest to `v` at or below it, and at or above it (beyond
    // the float range: the largest float or an infinity).
    static float Down(double v)
    {
        if (v > FLT_MAX)
            return FLT_MAX;
        if (v < -FLT_MAX)
            return -INFINITY;
        float f = static_cast<float>(v);
        if (static_cast<double>(f) > v)
            f = std::nextafter(f, -INFINITY);
        return f;
    }
    static float Up(double v)
    {
        if (v > FLT_MAX)
            return INFINITY;
        if (v < -FLT_MAX)
            return -FLT_MAX;
        float f = static_cast<float>(v);
        if (static_cast<double>(f) < v)
            f = std::nextafter(f, INFINITY);
        return f;
    }
};
static_assert(sizeof(CellMember) == 32); // two 16-byte halves, as runs are unpacked
} // namespace Graphics
} // namespace Vyx
