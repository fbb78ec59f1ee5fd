/*
 * Connects a B-spline model to the curve node machinery and answers how many vertices a level of
 * detail has. Sampling, keys and change packets come from ALineNode; this class adds its identity,
 * the level-of-detail flag and the count. The count prefers what has been realized and falls back
 * to an estimate from the model.
 */
#include "primitives/curves/BSplineCurveNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> BSplineCurveNode<T>::BSplineCurveNode(Objects::BSplineCurve<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> BSplineCurveNode<T>::BSplineCurveNode(const BSplineCurveNode& other) : ALineNode<T>(other)
{
}

template <class T> BSplineCurveNode<T>& BSplineCurveNode<T>::operator=(const BSplineCurveNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> BSplineCurveNode<T>::~BSplineCurveNode() = default;

template <class T> UString* BSplineCurveNode<T>::InterfaceID()
{
    static UString* const id = Objects::Intern(sizeof(T) == sizeof(float) ? u"BSplineCurveNode<float>"
                                                                          : u"BSplineCurveNode<double>");
    return id;
}

template <class T> void* BSplineCurveNode<T>::GetInterface(UString* id)
{
    // Must return the converted base pointer, as the caller receives a bare void*.
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* BSplineCurveNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int BSplineCurveNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::BSplineCurve<T>*>(m->GetInterface(Objects::BSplineCurve<T>::InterfaceID()))
          : nullptr;
    if (!curve)
        return 0;
    // Level 15 stands for the full sampling count and lower levels for a proportional share,
    // rounded down. With 50 samples, level 4 gives 50 * 4 / 15 = 13.3, so 13; level 0 gives 0.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

template class BSplineCurveNode<float>;
template class BSplineCurveNode<double>;
} // namespace Graphics
} // namespace Vyx
