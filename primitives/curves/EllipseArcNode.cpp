/*
 * Implements the elliptical arc node: it attaches the model, answers interface queries and gives a
 * vertex count for each level of detail. The count comes from realized vertices when there are
 * some and otherwise from the model's sampling count. Copying and unmatched interface queries go
 * to ALineNode.
 */
#include "primitives/curves/EllipseArcNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> EllipseArcNode<T>::EllipseArcNode()
{
    // Set even without a model, so an arc attached later needs no further step to be marked as
    // having levels.
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> EllipseArcNode<T>::EllipseArcNode(Objects::EllipseArc<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> EllipseArcNode<T>::EllipseArcNode(const EllipseArcNode& other) : ALineNode<T>(other) {}

template <class T> EllipseArcNode<T>& EllipseArcNode<T>::operator=(const EllipseArcNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> EllipseArcNode<T>::~EllipseArcNode() = default;

template <class T> UString* EllipseArcNode<T>::InterfaceID()
{
    // Both precisions get their own interned id, so the pointer comparison in GetInterface also
    // tells them apart.
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"EllipseArcNode<float>" : u"EllipseArcNode<double>");
    return id;
}

template <class T> void* EllipseArcNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* EllipseArcNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int EllipseArcNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::EllipseArc<T>*>(m->GetInterface(Objects::EllipseArc<T>::InterfaceID()))
          : nullptr;
    // Covers both a missing model and a model that is not an elliptical arc of this precision.
    if (!curve)
        return 0;
    // Level 15 stands for the full sampling count: with 30 samples, level 10 gives about 20
    // vertices and level 0 gives none.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

template class EllipseArcNode<float>;
template class EllipseArcNode<double>;
} // namespace Graphics
} // namespace Vyx
