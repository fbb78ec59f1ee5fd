/*
 * Gives surface nodes their shared behaviour: realization, the style attachment, the key and the
 * dispatch of selection tests. Realization draws only a surface that can be sampled and leaves the
 * rest to APrimitiveNode. The style is not a field here but an attachment looked up on each use,
 * and it steers the tessellation mode, the key and the effect. The selection tests answer "not
 * handled" until a derived node overrides them.
 */
#include "primitives/surfaces/base/ASurfaceNode.h"

#include <new>

#include "core/states/TraversalState.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/surfaces/base/ASurfaceKey.h"
#include "primitives/surfaces/base/SurfaceChangePacket.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> ASurfaceNode<T>::ASurfaceNode()
{
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T>
ASurfaceNode<T>::ASurfaceNode(const ASurfaceNode& other)
    : APrimitiveNode(other), Objects::NetObjectCountImpl<ASurfaceNode<T>>(other),
      mStyleChanged(other.mStyleChanged)
{
}

template <class T> ASurfaceNode<T>& ASurfaceNode<T>::operator=(const ASurfaceNode& other)
{
    APrimitiveNode::operator=(other);
    mStyleChanged = other.mStyleChanged;
    return *this;
}

template <class T> ASurfaceNode<T>::~ASurfaceNode() = default;

template <class T> UString* ASurfaceNode<T>::InterfaceID()
{
    // Interned once per instantiation, so that GetInterface can compare pointers instead of text.
    // The size of T picks the name, which keeps the float and double nodes from answering to each
    // other's id.
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"Vyx.Graphics.ASurfaceNode<float>"
                                                   : u"Vyx.Graphics.ASurfaceNode<double>");
    return id;
}

template <class T> UString* ASurfaceNode<T>::SurfaceStyleID()
{
    return SurfaceStyle::InterfaceID();
}

template <class T> void* ASurfaceNode<T>::GetInterface(UString* id)
{
    // The id of APrimitiveNode is answered here as well because the fallback goes straight to
    // ARenderNode and passes over the direct base.
    if (id && (id == InterfaceID() || id == APrimitiveNode::InterfaceID()))
        return this;
    return ARenderNode::GetInterface(id);
}

template <class T> UString* ASurfaceNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> IChangePacket* ASurfaceNode<T>::NewChangePacket()
{
    // Null when the allocation fails, since the nothrow form does not throw.
    return new (std::nothrow) SurfaceChangePacket<T>(*this);
}

template <class T>
void ASurfaceNode<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it)
{
    // A surface of no extent (a zero radius or height, data that cannot be
    // evaluated) draws nothing, even where a shared twin could be scaled
    // down to it.
    Objects::Surface<T>* surface = SurfaceModel();
    // A node without a surface model also takes the base path; only a model that is present and
    // cannot be sampled has its base data removed.
    if (surface && !surface->CanSample())
        this->RemoveBaseData();
    else
        APrimitiveNode::RealizeNode(dc, ts, it);
    // Set on both paths, so a surface that draws nothing counts as realized too.
    this->SetFlags(ItemFlag::FullyRealized, true);
    // Cleared last, so code that runs inside the base realization can still see through
    // StyleChanged() that the style was replaced.
    mStyleChanged = false;
}

template <class T> int ASurfaceNode<T>::VertexCountOfLOD(int)
{
    return 0;
}

template <class T>
Devices::ENodeSelectionResult ASurfaceNode<T>::SelectTest(Devices::ADrawContext&,
                                                          const Devices::SelectionContext&, TraversalState&,
                                                          Devices::IIntersectionList*)
{
    return Devices::eSelectionNotHandled;
}

template <class T>
Devices::ENodeSelectionResult
ASurfaceNode<T>::RegionKindTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                TraversalState& ts, Devices::IIntersectionList* hits)
{
    // The region kind is read from the draw context, and each case lands in a virtual test. A
    // derived node can route its SelectTest here and override only the kinds it supports; the
    // others fall through as not handled.
    switch (SelectionSupport::RegionKind(dc))
    {
    case Devices::eRegionPoint:
        return PointRegionTest(dc, sc, ts, hits);
    case Devices::eRegionCube:
        return CubeRegionTest(dc, sc, ts, hits);
    case Devices::eRegionSphere:
        return SphereRegionTest(dc, sc, ts, hits);
    case Devices::eRegionCylinder:
        return CylinderRegionTest(dc, sc, ts, hits);
    default:
        return Devices::eSelectionNotHandled;
    }
}

template <class T>
Devices::ENodeSelectionResult ASurfaceNode<T>::PointRegionTest(Devices::ADrawContext&,
                                                               const Devices::SelectionContext&,
                                                               TraversalState&, Devices::IIntersectionList*)
{
    return Devices::eSelectionNotHandled;
}

template <class T>
Devices::ENodeSelectionResult ASurfaceNode<T>::SphereRegionTest(Devices::ADrawContext&,
                                                                const Devices::SelectionContext&,
                                                                TraversalState&, Devices::IIntersectionList*)
{
    return Devices::eSelectionNotHandled;
}

template <class T>
Devices::ENodeSelectionResult ASurfaceNode<T>::CubeRegionTest(Devices::ADrawContext&,
                                                              const Devices::SelectionContext&,
                                                              TraversalState&, Devices::IIntersectionList*)
{
    return Devices::eSelectionNotHandled;
}

template <class T>
Devices::ENodeSelectionResult
ASurfaceNode<T>::CylinderRegionTest(Devices::ADrawContext&, const Devices::SelectionContext&, TraversalState&,
                                    Devices::IIntersectionList*)
{
    return Devices::eSelectionNotHandled;
}

template <class T> void ASurfaceNode<T>::EffectInst(Devices::EffectInstance* effect)
{
    mEffect = effect;
    // The mark that makes the next realization hand the new effect to the items; without it they
    // would keep the former one.
    this->SetFlags(ItemFlag::EffectRealized, false);
}

template <class T> void ASurfaceNode<T>::SurfaceStyles(SurfaceStyle* style)
{
    UString* key = SurfaceStyleID();
    if (!this->HasAttachment(key))
        this->AddRefCountedAttachment(key, style);
    else if (style)
        this->SetRefCountedAttachment(key, style);
    else
        this->RemoveAttachment(key);
    // Set on every call, even when the style passed is the one already attached.
    mStyleChanged = true;
}

template <class T> SurfaceStyle* ASurfaceNode<T>::SurfaceStyles()
{
    // The attachment can exist and hold null, because the setter adds the key even for a null
    // style. Callers must therefore test the result, whether or not the key is present.
    Objects::ARefCounted* data = this->GetAttachmentRefCountedData(SurfaceStyleID());
    return data ? static_cast<SurfaceStyle*>(data->GetInterface(SurfaceStyle::InterfaceID())) : nullptr;
}

template <class T> Objects::Surface<T>* ASurfaceNode<T>::SurfaceModel()
{
    Objects::APrimitive* model = Model();
    return model ? static_cast<Objects::Surface<T>*>(model->GetInterface(Objects::Surface<T>::InterfaceID()))
                 : nullptr;
}

template <class T>
bool ASurfaceNode<T>::ActivatePrimitiveContext(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                               TraversalState& ts)
{
    APrimitiveNode::ActivatePrimitiveContext(ctx, dc, ts);
    // The view type is a set of bits but is compared as a whole: 4 alone selects tessellation by
    // level of detail, while 4 combined with 2, that is 6, leaves the context's mode as the base
    // set it.
    if (SurfaceStyle* style = SurfaceStyles())
        if (style->ViewType() == 4)
            ctx->TessellateMode(Objects::eTessellateByLOD);
    return true;
}

template <class T>
APrimitiveKey* ASurfaceNode<T>::ActivePrimitiveKey(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                                   TraversalState& ts)
{
    // The key is made from the context's active primitive rather than from Model(), and it is null
    // when the allocation fails.
    return new (std::nothrow) ASurfaceKey<T>(this, ctx->ActivePrimitive(), ctx, dc, ts);
}

template <class T> Devices::EffectInstance* ASurfaceNode<T>::ActiveEffectInstance(Devices::ADrawContext&)
{
    // A style without an effect of its own does not hide the node's effect.
    if (SurfaceStyle* style = SurfaceStyles())
        if (Devices::EffectInstance* effect = style->EffectInst())
            return effect;
    return EffectInst();
}

template <class T> bool ASurfaceNode<T>::IsModelSharable(Objects::APrimitive* model)
{
    return APrimitiveNode::IsModelSharable(model);
}

template <class T> int ASurfaceNode<T>::ScaledVertexCount(int lod, UString* modelID, bool withV)
{
    // A count from real geometry beats the estimate; zero or less means there is none to use at
    // this level.
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = Model();
    // The model must answer to the caller's class id first, so a node holding another kind of
    // surface estimates 0.
    if (!m || !m->GetInterface(modelID))
        return 0;
    auto* surface = static_cast<Objects::Surface<T>*>(m->GetInterface(Objects::Surface<T>::InterfaceID()));
    if (!surface)
        return 0;
    // Each direction is truncated before the product. With samplings of 20 by 10 and lod 7, f is
    // about 0.467, U gives 9 and V gives 4, so the result is 36 and not the 43 of a product
    // truncated once. Level 15 gives the full sampling and level 0 gives 0.
    const float f = static_cast<float>(lod) / 15.0f;
    const int u = static_cast<int>(static_cast<float>(surface->SamplingCountU()) * f);
    if (!withV)
        return u;
    return u * static_cast<int>(static_cast<float>(surface->SamplingCountV()) * f);
}

template class ASurfaceNode<float>;
template class ASurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
