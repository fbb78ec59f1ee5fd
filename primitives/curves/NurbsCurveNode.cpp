/*
 * Represents a NURBS curve in the scene and leaves drawing and picking to ALineNode. The
 * constructor attaches the model and marks the node as having levels of detail. Type queries
 * compare interned ids and pass whatever is not matched here to the base class. Vertex counts come
 * from the realized geometry first, then from the model's sampling count.
 */
#include "primitives/curves/NurbsCurveNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> NurbsCurveNode<T>::NurbsCurveNode(Objects::NurbsCurve<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> NurbsCurveNode<T>::NurbsCurveNode(const NurbsCurveNode& other) : ALineNode<T>(other) {}

template <class T> NurbsCurveNode<T>& NurbsCurveNode<T>::operator=(const NurbsCurveNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> NurbsCurveNode<T>::~NurbsCurveNode() = default;

template <class T> UString* NurbsCurveNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"NurbsCurveNode<float>" : u"NurbsCurveNode<double>");
    return id;
}

template <class T> void* NurbsCurveNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* NurbsCurveNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int NurbsCurveNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::NurbsCurve<T>*>(m->GetInterface(Objects::NurbsCurve<T>::InterfaceID()))
          : nullptr;
    if (!curve)
        return 0;
    // Level 15 stands for the full sampling count and lower levels for a proportional share,
    // truncated. A curve with 100 samples gives 46 at level 7 (100 * 7 / 15 = 46.7) and 0 at level
    // 0.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

template class NurbsCurveNode<float>;
template class NurbsCurveNode<double>;
} // namespace Graphics
} // namespace Vyx
