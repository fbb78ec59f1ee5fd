/*
 * Represents a chain of points in the scene and leaves drawing and picking to ALineNode. The model
 * may be given at construction or left out. Type queries compare interned ids and fall through to
 * the base class, while vertex counts prefer the realized geometry over the model.
 */
#include "primitives/curves/PolylineNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> PolylineNode<T>::PolylineNode() {}

template <class T> PolylineNode<T>::PolylineNode(Objects::Polyline<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T> PolylineNode<T>::PolylineNode(const PolylineNode& other) : ALineNode<T>(other) {}

template <class T> PolylineNode<T>& PolylineNode<T>::operator=(const PolylineNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> PolylineNode<T>::~PolylineNode() = default;

template <class T> UString* PolylineNode<T>::InterfaceID()
{
    // The two precisions intern different names, so a query for the float node does not match the
    // double one.
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"PolylineNode<float>" : u"PolylineNode<double>");
    return id;
}

template <class T> void* PolylineNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* PolylineNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int PolylineNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* line = m ? static_cast<Objects::Polyline<T>*>(m->GetInterface(Objects::Polyline<T>::InterfaceID()))
                   : nullptr;
    // The level does not scale this fallback: a polyline of 40 points reports 40 at level 3 as at
    // level 15.
    return line ? line->Count() : 0;
}

template class PolylineNode<float>;
template class PolylineNode<double>;
} // namespace Graphics
} // namespace Vyx
