// The curve-node form of Triangulate<T>::Tessellate. The outline filling
// itself is foundation geometry; storing the mesh as a node's realized item
// needs the node and its attribute cache, which live above the foundation.
#include <new>

#include "core/CoreTypes.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "foundation/geometry/Triangulate.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/model/AutoPtr.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx::Graphics
{
template <class T>
void Triangulate<T>::Tessellate(Devices::ADrawContext& dc, TraversalState& ts, ALineNode<T>& node)
{
    Objects::Curve<T>* curve = node.CurveModel();
    if (!curve)
        return;
    Objects::AutoPtr<Devices::IRenderGeom> geom(Tessellate(dc, *curve, node.GeometryOrigin()));
    if (!geom.Get())
        return;
    Objects::AutoPtr<Devices::RenderItem> item(new (std::nothrow)
                                                   Devices::RenderItem(node.EffectInst(), geom.Get()));
    AttributeCache* cache = node.Attributes();
    if (!item.Get() || !cache)
        return;
    item->WorldMatrix(node.WorldMatrix());
    cache->ClearIDs(AttributeLODList::BaseDataID(), nullptr, -1, 1);
    const int lod = node.HasLODs() ? ts.GeomLOD() : 15;
    cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                    AsRefCounted(item.Get()), lod, false, 1);
}

template void Triangulate<float>::Tessellate(Devices::ADrawContext&, TraversalState&, ALineNode<float>&);
template void Triangulate<double>::Tessellate(Devices::ADrawContext&, TraversalState&, ALineNode<double>&);

} // namespace Vyx::Graphics
