#pragma once

#include <vector>

#include "consolidation/members/MeshDesc.h"
#include "foundation/Export.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Devices
{
class EffectInstance;
}

namespace Graphics
{
// One draw of a multi-draw mesh: the pieces of the source nodes drawn with
// one material, and where the draw lies in the mesh's buffers. A value type,
// kept by value in a source mapping.
struct VYX_GRAPHICS_API MultiDrawSource
{
    Devices::EffectInstance* effect = nullptr;
    int drawIndex = -1;
    int secondIndex = -1;
    Objects::AutoPtr<Objects::ARefCounted> held;
    std::vector<MeshDesc> meshes;
    unsigned indexCount = 0;
    unsigned startIndex = 0;
    int baseVertex = 0;
    unsigned vertexCount = 0;
    bool contiguous = false;

    bool Show() const { return mShow; }
    void Show(bool on) { mShow = on; }

    // Same draw: same draw index, second index and held object.
    bool operator==(const MultiDrawSource& o) const
    {
        return drawIndex == o.drawIndex && secondIndex == o.secondIndex && held.Get() == o.held.Get();
    }
    // Moves every mesh description by vertices and indices.
    void Offset(int vertices, int indices)
    {
        for (MeshDesc& m : meshes)
        {
            m.vertexStart += vertices;
            m.indexStart += indices;
        }
    }
    // Moves the draw itself within the mesh's buffers.
    void OffsetMultiDrawParameters(int vertices, unsigned indices)
    {
        baseVertex += vertices;
        startIndex += indices;
    }
    // Appends the pieces of other behind this draw's last piece, their
    // starts moved past it, and adds other's index and vertex counts. With
    // no piece here yet, other's pieces are taken as they are. False (nothing
    // changed) when memory runs out.
    bool Merge(const MultiDrawSource& other);
    // Drops every piece of the node, its indices with it; true when one went.
    bool Remove(ARenderNode* node);

private:
    bool mShow = true;
};
} // namespace Graphics
} // namespace Vyx
