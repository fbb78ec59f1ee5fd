/*
 * Builds the key of a surface node by extending the primitive key with the view type of the node's
 * surface style. Nodes whose primitive keys match but whose styles show different view types
 * therefore end up with different keys.
 */
#include "primitives/surfaces/base/ASurfaceKey.h"

#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T>
ASurfaceKey<T>::ASurfaceKey(ASurfaceNode<T>* node, Objects::APrimitive* primitive,
                            Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc, TraversalState& ts)
    : APrimitiveKey(primitive, ctx, dc, ts)
{
    // A null node or one without a style appends nothing and keeps the plain primitive key, while
    // a style of view type 0 still appends its 0.
    if (SurfaceStyle* style = node ? node->SurfaceStyles() : nullptr)
        AppendKey(static_cast<int>(style->ViewType()));
}

template <class T> UString* ASurfaceKey<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"ASurfaceKey<float>" : u"ASurfaceKey<double>");
    return id;
}

template <class T> void* ASurfaceKey<T>::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return APrimitiveKey::GetInterface(id);
}

template <class T> UString* ASurfaceKey<T>::ClassName()
{
    return InterfaceID();
}

template class ASurfaceKey<float>;
template class ASurfaceKey<double>;
} // namespace Graphics
} // namespace Vyx
