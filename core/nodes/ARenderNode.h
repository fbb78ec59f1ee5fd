#pragma once

#include "core/CoreTypes.h"
#include "core/nodes/AttributeLODList.h"
#include "core/nodes/ItemFlags.h"
#include "foundation/Export.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
class AttributeCache;
class IChangePacket;
class StyleGraph;
class TraversalState;

// Abstract base of every node of the scene graph.
class VYX_GRAPHICS_API ARenderNode : public Objects::ISpatialNode,
                                     public Objects::ARefCounted,
                                     public Objects::NetObjectCountImpl<ARenderNode>
{
public:
    using DestroyCB = void (*)(ARenderNode*);
    using RealizeAttributesCB = void (*)(Devices::ADrawContext&, TraversalState&, ARenderNode*);
    using RealizeBoxCB = Devices::EWorldBoxStatus (*)(Devices::ADrawContext&, TraversalState&, ARenderNode*);
    using ApplyAttributesCB = void (*)(Devices::ADrawContext&, TraversalState&, ARenderNode*);
    using AttachmentConsolidationFn = void (*)(Devices::AVirtualDevice&, Devices::IRenderGeom&,
                                               Devices::ListOfRenderables&);

    ARenderNode();
    ARenderNode(const ARenderNode& other);
    ARenderNode& operator=(const ARenderNode& other);

    // Identity.
    // Asked of every node a traversal visits: inline, interned once.
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Vyx.ARenderNode");
        return id;
    }
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // Spatial-node slots.
    bool IsCell() override;
    Objects::SBox3 WorldBox() override = 0;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using Objects::ISpatialNode::GetIterator;
    bool HasChildren() override;

    // Realization slots.
    virtual Devices::EWorldBoxStatus RealizeWorldBox(Devices::ADrawContext& dc, TraversalState& state);
    virtual void RealizeAttributes(Devices::ADrawContext& dc, TraversalState& state);
    virtual void ApplyAttributes(Devices::ADrawContext& dc, TraversalState& state);
    virtual void ClippingPlanes(Objects::APlaneSetBase* planes);
    virtual Objects::APlaneSetBase* ClippingPlanes();
    virtual Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc,
                                                     const Devices::SelectionContext& context,
                                                     TraversalState& state, Devices::IIntersectionList* list);
    virtual IChangePacket* NewChangePacket();
    virtual void WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy);
    virtual Objects::SharedMatrix* WorldMatrix(Devices::ADrawContext& dc, TraversalState& state);
    virtual void WorldMatrix(Objects::SharedMatrix* matrix, bool flag);
    virtual Objects::SharedMatrix* WorldMatrix() = 0;
    virtual void WorldBox(Objects::SBox3& box);
    virtual Objects::SBox3 WorldBox(Devices::ADrawContext& dc, TraversalState& state);
    virtual bool HasWorldBox();
    virtual const Objects::SBox3* LODBox();
    virtual ILODMapSchema* LODMapSchema();
    virtual Objects::ADevMatrix WorldMatrixWithoutOrigin();
    virtual vec3<double> GeometryOrigin();
    virtual void RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                             Objects::IWorldIterator** it) = 0;
    virtual bool HasLODs();
    virtual int VertexCountOfLOD(int lod);

    // Item flags. A host thread may clear a bit (a change packet marking the
    // geometry stale) while a traversal sets others in the same word, so
    // every read and change of the word is one atomic operation.
    unsigned long ItemFlags() const { return Flags().load(std::memory_order_acquire); }
    void ItemFlags(unsigned long flags)
    {
        Flags().store(static_cast<unsigned int>(flags), std::memory_order_release);
    }
    void SetFlags(unsigned long mask, bool on)
    {
        if (on)
            Flags().fetch_or(static_cast<unsigned int>(mask), std::memory_order_acq_rel);
        else
            Flags().fetch_and(~static_cast<unsigned int>(mask), std::memory_order_acq_rel);
    }
    bool Test(unsigned long mask) const { return (ItemFlags() & mask) != 0; }
    bool TestAny(unsigned long mask) const { return (ItemFlags() & mask) != 0; }
    bool TestAll(unsigned long mask) const { return (ItemFlags() & mask) == mask; }
    void HasLODs(bool on) { SetFlags(ItemFlag::HasLODs, on); }

    // Traversal mark: taken by one interlocked compare-exchange (acquire: the
    // taker sees what the previous holder wrote to the node), given back by an
    // atomic store with release order, which is all the next taker needs and
    // spares the traversal a full fence per node.
    bool BeginTraversal()
    {
        int expected = 0;
        return mTraversalMark.compare_exchange_strong(expected, 1, std::memory_order_acq_rel,
                                                      std::memory_order_acquire);
    }
    void EndTraversal() { mTraversalMark.store(0, std::memory_order_release); }

    Objects::IBaseInterface* Entity() const { return mEntity; }
    void Entity(Objects::IBaseInterface* entity) { mEntity = entity; }
    Objects::ALocale* Locale() const { return mLocale; }
    void Locale(Objects::ALocale* locale) { mLocale = locale; }

    AttributeCache* Attributes() const { return mAttributes.load(); }
    void Attributes(AttributeCache* cache);

    int Priority();
    void Priority(int priority);
    Devices::GraphicScheme* LocalGraphicScheme();
    void LocalGraphicScheme(Devices::GraphicScheme* scheme);
    Devices::ShaderStageSet* LocalShaderStageSet();
    void LocalShaderStageSet(Devices::ShaderStageSet* set);
    // The node's style graph: its counted "StyleGraph" attachment seen as the
    // graph (its "StyleGraph" interface); null unless the node has one.
    StyleGraph* Style();
    // Attaches a style graph, given as the counted object it is (null removes
    // the attachment); the flag HasStyle follows.
    void Style(Objects::ARefCounted* graph);
    static Objects::UString* StyleGraphID();

    // Static hooks; a null setter argument restores the default (except for
    // ApplyAttributesMethodCB, whose null means no hook).
    static DestroyCB DestroyMethodCB();
    static void DestroyMethodCB(DestroyCB fn);
    static RealizeAttributesCB RealizeAttributesMethodCB();
    static void RealizeAttributesMethodCB(RealizeAttributesCB fn);
    static RealizeBoxCB RealizeBoxMethodCB();
    static void RealizeBoxMethodCB(RealizeBoxCB fn);
    static ApplyAttributesCB ApplyAttributesMethodCB();
    static void ApplyAttributesMethodCB(ApplyAttributesCB fn);
    static void DestroyImp(ARenderNode*);
    static void RealizeAttributesImp(Devices::ADrawContext&, TraversalState&, ARenderNode*);
    static Devices::EWorldBoxStatus RealizeWorldBoxImp(Devices::ADrawContext&, TraversalState&, ARenderNode*);

    static void AddAttachmentConsolidationCallback(AttachmentConsolidationFn fn);
    static void RemoveAttachmentConsolidationCallback(AttachmentConsolidationFn fn);
    static void ClearAttachmentConsolidationCallback();
    static AttachmentConsolidationCBSet& AttachmentConsolidationCallbackSet();

protected:
    ~ARenderNode() override;

    static Objects::UString* CLIPPING_PLANES_INTERFACE_ID();
    static Objects::UString* BILLBOARD_INTERFACE_ID();

    void SetAttachmentImp(Objects::UString* key, void* value);
    void SetAttachmentImp(Objects::UString* key, Objects::IDelete* value);
    void SetAttachmentImp(Objects::UString* key, Objects::ARefCounted* value);

    Objects::SharedMatrix* CombineOriginAndWorld(const mat4<double>& m, Objects::ALocaleStrategy* strategy);
    Objects::SharedMatrix* CombineOriginAndWorld(Objects::SharedMatrix* m);
    // Whether the node's world matrix (null: none) is finite. One that is not
    // gives a box no view meets, so the node drops out of frames and picks:
    // a warning names the node. Called where the node's world box is made,
    // which is once for as long as the matrix and the box hold.
    bool WorldMatrixIsFinite(const Objects::SharedMatrix* matrix);
    Objects::SharedMatrix* OffsetWorldMatrix(Objects::SharedMatrix* m, const vec3<double>& offset);
    Objects::SharedMatrix* GeometryOriginChanged(Objects::SharedMatrix* m, const vec3<double>& previous);
    void CalcStylizedBoundingBoxMS(Objects::SBox3& box, double modifier);
    void CalcStylizedBoundingBoxSS(Devices::ADrawContext& dc, Objects::SBox3& box, double modifier);
    int RealizedVertexCountOfLOD(int lod);
    // The billboard's matrix for this view, or null when the node has no
    // billboard attachment.
    Objects::SharedMatrix* BillboardMatrix(Devices::ADrawContext& dc, TraversalState& state);

    static DestroyCB mDestroyCB;
    static RealizeAttributesCB mRealizeAttributesCB;
    static RealizeBoxCB mRealizeBoxCB;
    static ApplyAttributesCB mApplyAttributesCB;

    // Hands the node a cache made inside its own memory (a derived node's
    // storage, at most 255 bytes from the node's start): it is destroyed in
    // place, never freed, and what it holds moves to a cache of its own when
    // the node is copied.
    void OwnCache(AttributeCache* cache);
    // Destroys the node's own cache in place if it is still the node's
    // cache (for the destructor of the node whose storage holds it).
    void DropOwnCache();

private:
    std::atomic_ref<unsigned int> Flags() const { return std::atomic_ref<unsigned int>(mItemFlags); }
    void DropCache(AttributeCache* cache);
    bool IsOwnCache(const AttributeCache* cache) const;
    // The cache taken from a node being copied: its own cache's entries move
    // to a new cache (null when out of memory: reported, the entries dropped).
    static AttributeCache* TakeCache(ARenderNode& source);

    std::atomic<int> mTraversalMark{0};
    alignas(std::atomic_ref<unsigned int>::required_alignment) mutable unsigned int mItemFlags = 0;
    Objects::IBaseInterface* mEntity = nullptr;
    Objects::ALocale* mLocale = nullptr;
    std::atomic<AttributeCache*> mAttributes{nullptr};
    bool mTrailingFlag = false;
    // Bytes from the node's start to the cache its own storage holds; 0 for none.
    uint8_t mOwnCacheAt = 0;

    VYX_NET_OBJECT_COUNT(ARenderNode);
};
} // namespace Graphics
} // namespace Vyx
