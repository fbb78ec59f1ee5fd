#pragma once

#include "platform/objects/geometry/surfaces/Surface.h"
#include "primitives/nodes/APrimitiveNode.h"
#include "primitives/surfaces/base/SurfaceStyle.h"

namespace Vyx
{
namespace Graphics
{
// The base of every surface node: its model is a surface, realized by level
// of detail. A surface style attached under "Vyx.Graphics.SurfaceStyle"
// lends its effect instance (which wins over the node's own) and its view
// type, which ends the cache key; view type 4 tessellates in mode 1.
template <class T>
class VYX_GRAPHICS_API ASurfaceNode : public APrimitiveNode,
                                      public Objects::NetObjectCountImpl<ASurfaceNode<T>>
{
public:
    ASurfaceNode();
    ASurfaceNode(const ASurfaceNode& other);
    ASurfaceNode& operator=(const ASurfaceNode& other);

    static Objects::UString* InterfaceID();
    // The name of the style attachment.
    static Objects::UString* SurfaceStyleID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    IChangePacket* NewChangePacket() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;
    int VertexCountOfLOD(int lod) override;
    // Answers 0 for every region: the realized items decide.
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;
    Devices::EffectInstance* EffectInst() override { return mEffect.Get(); }
    // A new effect instance; the items take it at the next realization.
    void EffectInst(Devices::EffectInstance* effect) override;

    // Attaches the style (a node without the attachment gets one even for a
    // null style; a null style removes an existing one) and marks the style
    // changed.
    void SurfaceStyles(SurfaceStyle* style);
    SurfaceStyle* SurfaceStyles();

    // The model as a surface (null without one, or for another kind).
    Objects::Surface<T>* SurfaceModel();

protected:
    ~ASurfaceNode() override;

    bool StyleChanged() const { return mStyleChanged; }
    void StyleChanged(bool changed) { mStyleChanged = changed; }

    bool ActivatePrimitiveContext(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                  TraversalState& ts) override;
    APrimitiveKey* ActivePrimitiveKey(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                      TraversalState& ts) override;
    Devices::EffectInstance* ActiveEffectInstance(Devices::ADrawContext& dc) override;
    bool IsModelSharable(Objects::APrimitive* model) override;

    // The estimate of the concrete nodes: the realized count at that level,
    // else the model's U x V sampling scaled by lod / 15 (each factor
    // truncated), or U alone when `withV` is false; 0 without a model of
    // the class `modelID`.
    int ScaledVertexCount(int lod, Objects::UString* modelID, bool withV);

    // The selection test of a node that answers regions kind by kind: the
    // test of the draw context's region kind; kinds without a test here are
    // not handled.
    Devices::ENodeSelectionResult RegionKindTest(Devices::ADrawContext& dc,
                                                 const Devices::SelectionContext& sc, TraversalState& ts,
                                                 Devices::IIntersectionList* hits);
    // The tests per region kind (not handled unless a node answers them).
    virtual Devices::ENodeSelectionResult PointRegionTest(Devices::ADrawContext& dc,
                                                          const Devices::SelectionContext& sc,
                                                          TraversalState& ts,
                                                          Devices::IIntersectionList* hits);
    virtual Devices::ENodeSelectionResult SphereRegionTest(Devices::ADrawContext& dc,
                                                           const Devices::SelectionContext& sc,
                                                           TraversalState& ts,
                                                           Devices::IIntersectionList* hits);
    virtual Devices::ENodeSelectionResult CubeRegionTest(Devices::ADrawContext& dc,
                                                         const Devices::SelectionContext& sc,
                                                         TraversalState& ts,
                                                         Devices::IIntersectionList* hits);
    virtual Devices::ENodeSelectionResult CylinderRegionTest(Devices::ADrawContext& dc,
                                                             const Devices::SelectionContext& sc,
                                                             TraversalState& ts,
                                                             Devices::IIntersectionList* hits);

private:
    bool mStyleChanged = false;

    VYX_NET_OBJECT_COUNT(ASurfaceNode<T>);
};

extern template class ASurfaceNode<float>;
extern template class ASurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
