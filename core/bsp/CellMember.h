#pragma once

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/CoreTypes.h"
#include "core/ExactClass.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/ItemFlags.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
// What a BSP cell keeps of each member beside the node itself, in the order
// of its member list, so that a traversal can test a run of members without
// reading the nodes: the member's world box rounded outwards to floats (it
// contains the node's exact box), the address of its render item and flags,
// in 32 bytes (the flags in the low bits of the item's address, which an
// object's alignment leaves clear). The item's address is only a hint for
// requesting memory early: it is never read through, since a node may take
// another item.
struct CellMember
{
    enum EFlags : uintptr_t
    {
        // A plain geometry node (of exactly that class) with a bounded box
        // and none of the bits that let a pass cull it by anything but its
        // kept world box (never-culled bits, a style) when it was added.
        ePlainGeometry = 0x1,
        // The node had no locale of its own when it was added.
        eNoLocale = 0x2,
        eFlagMask = 0x7
    };

    uintptr_t itemAndFlags;
    float mMin[3];
    float mMax[3];

    Devices::IRenderItem* ItemHint() const
    {
        return reinterpret_cast<Devices::IRenderItem*>(itemAndFlags & ~uintptr_t(eFlagMask));
    }
    bool IsPlainGeometry() const { return (itemAndFlags & ePlainGeometry) != 0; }
    bool HasNoLocale() const { return (itemAndFlags & eNoLocale) != 0; }
    // Whether the box is no wider than one float step on every axis (the
    // box of a point, which some tests grow first).
    bool IsPointLike() const
    {
        for (int a = 0; a < 3; ++a)
            if (mMax[a] > std::nextafter(mMin[a], INFINITY))
                return false;
        return true;
    }
    // The box as a double box.
    Objects::SBox3 Box() const
    {
        return Objects::SBox3(vec3<double>{mMin[0], mMin[1], mMin[2]}, vec3<double>{mMax[0], mMax[1], mMax[2]});
    }

    // The entry of `node` whose world box is `box`.
    static CellMember Of(ARenderNode* node, const Objects::SBox3& box)
    {
        CellMember m;
        m.itemAndFlags = 0;
        bool bounded = !box.IsEmpty() && !IsInfiniteBox(box);
        for (int a = 0; a < 3 && bounded; ++a)
            bounded = std::isfinite(box.mMin[a]) && std::isfinite(box.mMax[a]);
        for (int a = 0; a < 3; ++a)
        {
            m.mMin[a] = bounded ? Down(box.mMin[a]) : 0.0f;
            m.mMax[a] = bounded ? Up(box.mMax[a]) : 0.0f;
        }
        if (node && IsExactly<GeometryNode>(*node))
        {
            auto* g = static_cast<GeometryNode*>(node);
            m.itemAndFlags = reinterpret_cast<uintptr_t>(g->RenderItem());
            assert((m.itemAndFlags & eFlagMask) == 0);
            if (bounded && !g->Test(ItemFlag::NeverCulled | ItemFlag::HasStyle))
                m.itemAndFlags |= ePlainGeometry;
            if (!g->Locale())
                m.itemAndFlags |= eNoLocale;
        }
        return m;
    }

    // Requests the memory a visit of the member reads first: all the lines
    // of a node as large as a geometry node (its identity, traversal mark,
    // item and world box) and of its render item.
    static void Prefetch(const ARenderNode* node, const CellMember& m)
    {
        PrefetchLines(node, sizeof(GeometryNode));
        if (const Devices::IRenderItem* item = m.ItemHint())
            PrefetchLines(item, sizeof(Devices::RenderItem));
    }
    static void PrefetchLines(const void* p, size_t size)
    {
        const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
        const uintptr_t last = reinterpret_cast<uintptr_t>(p) + size - 1;
        for (uintptr_t line = first; line <= last; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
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
static_assert(sizeof(CellMember) == 32);
} // namespace Graphics
} // namespace Vyx
