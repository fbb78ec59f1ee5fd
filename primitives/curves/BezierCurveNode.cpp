/*
 * Connects a Bezier model to the curve node machinery and answers how many vertices a level of
 * detail has. ALineNode does the sampling and applies changes, while the level-of-detail flag set
 * at construction marks the node as having several levels. Interface queries try this class first
 * and then go up the base chain.
 */
#include "primitives/curves/BezierCurveNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> BezierCurveNode<T>::BezierCurveNode(Objects::BezierCurve<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> BezierCurveNode<T>::BezierCurveNode(const BezierCurveNode& other) : ALineNode<T>(other) {}

template <class T> BezierCurveNode<T>& BezierCurveNode<T>::operator=(const BezierCurveNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> BezierCurveNode<T>::~BezierCurveNode() = default;

template <class T> UString* BezierCurveNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"BezierCurveNode<float>" : u"BezierCurveNode<double>");
    return id;
}

template <class T> void* BezierCurveNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* BezierCurveNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int BezierCurveNode<T>::VertexCountOfLOD(int lod)
{
    // A realized count is exact, so it goes before the estimate; zero or less means there is none
    // for this level.
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::BezierCurve<T>*>(m->GetInterface(Objects::BezierCurve<T>::InterfaceID()))
          : nullptr;
    if (!curve)
        return 0;
    // The share of the full count is lod / 15, rounded down: 40 samples at level 10 give 26.7, so
    // 26.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

template class BezierCurveNode<float>;
template class BezierCurveNode<double>;
} // namespace Graphics
} // namespace Vyx
