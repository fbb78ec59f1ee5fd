/*
 * Saves and loads a curve node whose model is a list of curves stored as a linked object. The
 * line-node base first reads its values onto a provisional empty list made by NewResourceInstance.
 * Once the link is loaded, the curve settings move from that list to the loaded one, which then
 * becomes the node's model. The world matrix is held across the swap and put back.
 */
#include "serialization/geometry/curvenodes/CurveNodeSerializer.h"

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/math/SharedMatrix.h"
#include "primitives/curves/CurveNode.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::CurveNode;
using Objects::ListOfCurves;

template <class T>
ESerializerState CurveNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<CurveNode<T>*>(object->GetInterface(CurveNode<T>::InterfaceID()));
    if (!node)
        return eSerializerFailure;
    Objects::APrimitive* model = node->Model();
    // A missing model, or one that is not a list, leaves list null. That is no failure here: the
    // null goes on to SerializeLink.
    auto* list =
        model ? static_cast<ListOfCurves<T>*>(model->GetInterface(ListOfCurves<T>::InterfaceID())) : nullptr;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    // "ObjectSaved" tells whether a list follows.
    return GeneralSerializer::SerializeLink(c, u"CurveList", static_cast<Objects::Curve<T>*>(list), ctx);
}

template <class T>
ESerializerState CurveNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<CurveNode<T>*>(ctx.mObject->GetInterface(CurveNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* provisional =
        model ? static_cast<ListOfCurves<T>*>(model->GetInterface(ListOfCurves<T>::InterfaceID())) : nullptr;
    // The provisional list is required because the settings copied further down come from it.
    if (!provisional)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    Objects::IBaseInterface* loaded = nullptr;
    // The base class depends on T, so the inherited name is found only through this->.
    if (this->DeserializeLinkContainer(loaded, container, u"CurveList", ctx) != eSerializerSuccess)
        return eSerializerFailure;
    auto* list = loaded ? static_cast<ListOfCurves<T>*>(loaded->GetInterface(ListOfCurves<T>::InterfaceID()))
                        : nullptr;
    // With no list loaded, the node keeps its provisional list and the load counts as a success.
    if (!list)
        return eSerializerSuccess;
    // The sampling and interval read onto the provisional list carry over.
    static_cast<Objects::Curve<T>&>(*list) = static_cast<const Objects::Curve<T>&>(*provisional);
    // The stored world matrix already holds the list's geometry origin: it
    // is kept as loaded rather than moved by the change of model.
    Objects::AutoPtr<Objects::SharedMatrix> matrix(node->WorldMatrix());
    // This comes after the copy from provisional, because replacing the model may release that
    // list. The matrix was likewise taken into an AutoPtr beforehand, so it can be put back
    // afterwards.
    node->Model(list);
    node->WorldMatrix(matrix.Get(), false);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* CurveNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    return static_cast<Objects::ARefCounted*>(new CurveNode<T>(new ListOfCurves<T>()));
}

template class CurveNodeSerializer<float>;
template class CurveNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
