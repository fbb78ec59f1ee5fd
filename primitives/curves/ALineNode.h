#pragma once

#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/geometry/curves/Linear.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
template <class T> class CurveChangePacket;

// The base of every curve node: its model is a curve. A closed curve that
// is marked fillable realizes as its filled outline (a triangle list); the
// curve's cache key also names whether it is filled.
template <class T>
class VYX_GRAPHICS_API ALineNode : public APrimitiveNode, public Objects::NetObjectCountImpl<ALineNode<T>>
{
public:
    ALineNode();
    ALineNode(const ALineNode& other);
    ALineNode& operator=(const ALineNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    IChangePacket* NewChangePacket() override;
    void WorldMatrix(Objects::SharedMatrix* matrix, bool combine) override;
    using APrimitiveNode::WorldMatrix;
    int VertexCountOfLOD(int lod) override;
    Devices::EffectInstance* EffectInst() override { return mEffect.Get(); }
    // A new effect instance; the items take it at the next realization.
    void EffectInst(Devices::EffectInstance* effect) override;

    // The model as a curve (null without one, or for a model of another kind).
    Objects::Curve<T>* CurveModel();

protected:
    ~ALineNode() override;

    bool SamplePoints(Objects::APrimitive* model, Devices::IVertexBufferBuilder* vb,
                      Devices::IIndexBufferBuilder* ib, Objects::ListOfInts& counts,
                      Objects::APrimitiveContext* ctx) override;
    APrimitiveKey* ActivePrimitiveKey(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                      TraversalState& ts) override;
    // Samples a closed outline and fills it: the triangles index the
    // outline's distinct points. False (and the outline as sampled) when it
    // cannot be filled.
    // The realization of unbounded lines: the line through the world matrix's
    // origin along its direction, clipped to the view volume, drawn as a
    // fresh two-point strip in view-locale coordinates (a ray always from its
    // origin) and stored at level 15 in place of the previous one. A line
    // out of view drops the previous item.
    void RealizeClippedLine(Devices::ADrawContext& dc, TraversalState& ts, bool isRay,
                            const vec3<T>& direction);
    // The pick-ray test of a straight curve given in the local frame.
    Devices::ENodeSelectionResult PickStraight(const Objects::Linear<T>& local, Devices::ADrawContext& dc,
                                               const Devices::SelectionContext& sc, TraversalState& ts,
                                               Devices::IIntersectionList* hits);
    // The unbounded lines' fixed box.
    static Objects::SBox3 HugeBox();

    bool TriangulateFillableCurves(Objects::Curve<T>* curve, Devices::IVertexBufferBuilder* vb,
                                   Devices::IIndexBufferBuilder* ib, Objects::ListOfInts& counts,
                                   Objects::APrimitiveContext* ctx);

    VYX_NET_OBJECT_COUNT(ALineNode<T>);
};

extern template class ALineNode<float>;
extern template class ALineNode<double>;
} // namespace Graphics
} // namespace Vyx
