/*
 * Implements a node over a list of curves that can grow after the node is built. AddCurve runs in
 * a fixed order: prepare the longer list, announce the change, swap the model, clear the realized
 * state, then announce that the change is done. The first announcement has to come while the node
 * still has its old model and box.
 */
#include "primitives/curves/CurveNode.h"

#include "core/changes/DependencyNotifier.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ItemFlags.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> CurveNode<T>::CurveNode(Objects::ListOfCurves<T>* model)
{
    // Without a list the node gets neither a model nor HasLODs, and AddCurve ignores curves until
    // a model is set.
    if (!model)
        return;
    APrimitiveNode::Model(static_cast<Objects::Curve<T>*>(model));
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> CurveNode<T>::CurveNode(const CurveNode& other) : ALineNode<T>(other) {}

template <class T> CurveNode<T>& CurveNode<T>::operator=(const CurveNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> CurveNode<T>::~CurveNode() = default;

template <class T> UString* CurveNode<T>::InterfaceID()
{
    static UString* const id = Objects::Intern(
        sizeof(T) == sizeof(float) ? u"Vyx.Graphics.CurveNode<float>" : u"Vyx.Graphics.CurveNode<double>");
    return id;
}

template <class T> void* CurveNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* CurveNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int CurveNode<T>::VertexCountOfLOD(int lod)
{
    (void)lod;
    // Zero at every level, even after realization, so this is no test for whether the node has
    // geometry.
    return 0;
}

template <class T> void CurveNode<T>::AddCurve(Objects::Curve<T>* curve)
{
    Objects::APrimitive* m = this->Model();
    auto* list =
        m ? static_cast<Objects::ListOfCurves<T>*>(m->GetInterface(Objects::ListOfCurves<T>::InterfaceID()))
          : nullptr;
    if (!list || !curve)
        return;
    Objects::AutoPtr<Objects::ListOfCurves<T>> grown(new (std::nothrow) Objects::ListOfCurves<T>(*list));
    // Up to here the node is untouched: if the copy or the addition fails, the old list stays and
    // nobody is notified.
    if (!grown.Get() || !grown->Add(curve))
        return;
    // The node's worlds take the node out of their structures and put it
    // back with its new box, as for a packet that moves it.
    NotifierList* notifiers = NotifierList::GetFromNode(this, false);
    // A node without notifiers skips the announcements but still gets its new list.
    if (notifiers)
    {
        NotifierList::Iterator it(notifiers);
        while (it.MoveNext())
            it.Current()->NodeAboutToChange(this, ChangeFlag::NewMesh);
    }
    APrimitiveNode::Model(static_cast<Objects::Curve<T>*>(grown.Get()));
    // Must follow the swap. Left set, these flags would vouch for geometry and a box made from the
    // old list.
    this->SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
    // Looked up again, so the second round does not depend on a pointer fetched before the
    // callbacks and the model change.
    notifiers = NotifierList::GetFromNode(this, false);
    if (notifiers)
    {
        NotifierList::Iterator it(notifiers);
        while (it.MoveNext())
            it.Current()->NodeChanged(this, ChangeFlag::NewMesh);
    }
}

template class CurveNode<float>;
template class CurveNode<double>;
} // namespace Graphics
} // namespace Vyx
