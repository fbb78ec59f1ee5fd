/*
 * Implements the ellipse node: construction with or without a model, interface lookup and the
 * vertex count for each level of detail. It adds no selection test, and copying is left to
 * ALineNode.
 */
#include "primitives/curves/EllipseNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> EllipseNode<T>::EllipseNode()
{
    // The flag does not depend on a model being present; until there is one, the estimate in
    // VertexCountOfLOD is 0.
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> EllipseNode<T>::EllipseNode(Objects::Ellipse<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> EllipseNode<T>::EllipseNode(const EllipseNode& other) : ALineNode<T>(other) {}

template <class T> EllipseNode<T>& EllipseNode<T>::operator=(const EllipseNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> EllipseNode<T>::~EllipseNode() = default;

template <class T> UString* EllipseNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"EllipseNode<float>" : u"EllipseNode<double>");
    return id;
}

template <class T> void* EllipseNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    // A null id is not matched here and goes on to the base class with the other unknown ids.
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* EllipseNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int EllipseNode<T>::VertexCountOfLOD(int lod)
{
    // Once the level has realized vertices their number is returned, so the answer can change from
    // the estimate after realization.
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::Ellipse<T>*>(m->GetInterface(Objects::Ellipse<T>::InterfaceID())) : nullptr;
    if (!curve)
        return 0;
    // The division is done in float; in integers every level below 15 would give 0. With 40
    // samples, level 6 gives about 16 vertices.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

template class EllipseNode<float>;
template class EllipseNode<double>;
} // namespace Graphics
} // namespace Vyx
