#pragma once

#include <atomic>

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/objects/geometry/curves/APrimitive.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "primitives/nodes/PlacedNode.h"

namespace Vyx
{
namespace Devices
{
class AVertexBuffer;
class AIndexBuffer;
class AVertexFormat;
class IVertexBufferBuilder;
class IIndexBufferBuilder;
} // namespace Devices

namespace Graphics
{
class APrimitiveKey;
class CacheContainer;

// What a realization hook answers: 1 skips the realization.
enum EPrimitiveNodeState : int
{
    ePrimitiveNodeRealize = 0,
    ePrimitiveNodeSkip = 1,
};

// A render node that carries one mathematical primitive and realizes it, per
// level of detail, into render items under ("BaseData", "Unstylized").
// Sharable primitives of equal shape and sampling share one vertex-buffer
// set and index buffer through the device's buffer cache, built under the
// named lock of their key; a node with a style graph samples privately.
class VYX_GRAPHICS_API APrimitiveNode : public PlacedNode<ARenderNode>,
                                        public Objects::NetObjectCountImpl<APrimitiveNode>
{
public:
    using RealizeHook = EPrimitiveNodeState (*)(Devices::ADrawContext&, TraversalState&,
                                                Objects::IWorldIterator**, APrimitiveNode*,
                                                Objects::APrimitiveContext*);
    using BufferHook = void (*)(Devices::ADrawContext&, TraversalState&, APrimitiveNode*,
                                Objects::AutoPtr<Devices::AVertexBuffer>&,
                                Objects::AutoPtr<Devices::AIndexBuffer>&, Objects::EPrimitiveType&,
                                Objects::APrimitiveContext*);

    APrimitiveNode();
    APrimitiveNode(const APrimitiveNode& other);
    APrimitiveNode& operator=(const APrimitiveNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // "Stock_Solid", the effect of nodes that have none of their own.
    static Objects::UString* StockSolidName();

    unsigned char StyleID() const { return mStyleID; }
    void StyleID(unsigned char id) { mStyleID = id; }

    virtual Objects::APrimitive* Model() { return mModel.Get(); }
    // A new model; the world matrix moves by the change of geometry offset,
    // so the geometry already placed keeps its world position.
    virtual void Model(Objects::APrimitive* model);

    bool IsCell() override { return false; }
    // The model's box placed by the world matrix and the locale; the empty
    // box for a node without a model.
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ARenderNode::GetIterator;
    bool HasChildren() override { return false; }
    const Objects::SBox3* LODBox() override { return nullptr; }
    ILODMapSchema* LODMapSchema() override { return nullptr; }
    vec3<double> GeometryOrigin() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;

    virtual Devices::EffectInstance* EffectInst() = 0;
    virtual void EffectInst(Devices::EffectInstance* effect) = 0;

    // The primitive's shared twin when the node may share, else null.
    Objects::APrimitive* GetSharableModel(Objects::APrimitive* model);

    static RealizeHook PreRealizeNodeCB() { return mPreRealizationCB; }
    static void PreRealizeNodeCB(RealizeHook hook) { mPreRealizationCB = hook; }
    static RealizeHook PostRealizeNodeCB() { return mPostRealizationCB; }
    static void PostRealizeNodeCB(RealizeHook hook) { mPostRealizationCB = hook; }
    static BufferHook PostRealizePrimitiveBuffer() { return mPostRealizePrimitiveBufferCB; }
    static void PostRealizePrimitiveBuffer(BufferHook hook) { mPostRealizePrimitiveBufferCB = hook; }

protected:
    ~APrimitiveNode() override;

    virtual bool GetBaseCacheContainer(Devices::ADrawContext& dc, TraversalState& ts,
                                       CacheContainer& container);
    virtual bool ActivatePrimitiveContext(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                          TraversalState& ts);
    virtual bool SamplePoints(Objects::APrimitive* model, Devices::IVertexBufferBuilder* vb,
                              Devices::IIndexBufferBuilder* ib, Objects::ListOfInts& counts,
                              Objects::APrimitiveContext* ctx);
    // A new key (no reference held yet: the caller takes the first).
    virtual APrimitiveKey* ActivePrimitiveKey(Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                              TraversalState& ts);
    // The node's effect instance (borrowed: the node holds it).
    virtual Devices::EffectInstance* ActiveEffectInstance(Devices::ADrawContext& dc);
    virtual bool IsModelSharable(Objects::APrimitive* model);
    // The primitive a realization samples: the model, unless a node samples
    // a working copy of its own (a plane node's patch over its own view).
    virtual Objects::APrimitive* SampledModel() { return mModel.Get(); }

    // The level items are cached at: the state's level with levels of
    // detail, else 15.
    int RealizationLOD(TraversalState& ts);
    bool RealizeModelMatrix(Objects::APrimitiveContext* ctx, Objects::SharedMatrix* m,
                            Devices::ADrawContext& dc);
    // The vertex format the node's effect (or the context's override) needs;
    // gives the node a "Stock_Solid" instance of the device when it has none.
    Devices::AVertexFormat* RequiredVertexFormat(Devices::ADrawContext& dc);
    bool RealizeBuffer(Objects::AutoPtr<Devices::AVertexBuffer>& vb,
                       Objects::AutoPtr<Devices::AIndexBuffer>& ib, Objects::EPrimitiveType& type,
                       Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc, TraversalState& ts);
    bool FindBufferFromCache(Objects::AutoPtr<Devices::AVertexBuffer>& vb,
                             Objects::AutoPtr<Devices::AIndexBuffer>& ib, Objects::APrimitiveContext* ctx,
                             Devices::ADrawContext& dc, TraversalState& ts);
    // Gives the vertex buffer the channels the effect needs and it lacks;
    // true when it replaced the buffer. The channels the context's active
    // primitive can sample are sampled from it again and joined to the
    // buffer's own; the rest come from the device library's supplement.
    bool ComputeMissingChannel(Objects::AutoPtr<Devices::AVertexBuffer>& vb, Devices::AIndexBuffer* ib,
                               Objects::EPrimitiveType type, Objects::APrimitiveContext* ctx,
                               Devices::ADrawContext& dc, TraversalState& ts);
    // The supplement's channels computed from the geometry (ComputeMissingData
    // to `format`); true when it replaced the buffer.
    bool ComputeMissingExternalChannel(Objects::AutoPtr<Devices::AVertexBuffer>& vb, Devices::AIndexBuffer* ib,
                                       Devices::AVertexFormat* format, Objects::EPrimitiveType type,
                                       Objects::APrimitiveContext* ctx, Devices::ADrawContext& dc,
                                       TraversalState& ts, bool b);
    // Drops every "BaseData" item of every level.
    void RemoveBaseData();
    // A model whose data are not finite (a NaN or an infinite value) is
    // refused: the node's items are dropped and nothing is realized. It is
    // reported once, until the model is finite again. True when refused.
    bool RefuseNonFiniteModel();
    // Stores an item at a level under ("BaseData", "Unstylized").
    void StoreItem(Devices::IRenderItem* item, int lod);
    // The device whose caches the node's effect and buffers come from.
    static Devices::AVirtualDevice* DeviceOf(Devices::ADrawContext& dc);

    Objects::AutoPtr<Devices::EffectInstance> mEffect;

private:
    unsigned char mStyleID = 0;
    Objects::AutoPtr<Objects::APrimitive> mModel;
    // Realizations of one node may run on several traversal threads.
    std::atomic<bool> mNonFiniteReported{false};

    static RealizeHook mPreRealizationCB;
    static RealizeHook mPostRealizationCB;
    static BufferHook mPostRealizePrimitiveBufferCB;

    VYX_NET_OBJECT_COUNT(APrimitiveNode);
};
} // namespace Graphics
} // namespace Vyx
