#pragma once

#include "core/CoreTypes.h"
#include "core/states/ClientTraversalState.h"
#include "core/states/CullState.h"
#include "core/states/Occurrence.h"
#include "foundation/Export.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class TraversalStatePool;

// The per-node record of a traversal: node, matrix, locale, box, culling and
// levels of detail, collected render items and attached client states.
// States come from TraversalStatePool and are given back with Delete.
class VYX_GRAPHICS_API TraversalState : public Objects::IClone,
                                        public Objects::IDelete,
                                        public Objects::NetObjectCountImpl<TraversalState>
{
public:
    using StateIndices = Objects::_ArrayList<Objects::UString*>;
    using ClientLink = Objects::AutoPtr<ClientTraversalState>;

    // Creation.
    static TraversalState* NewTraversalState(Objects::_ListBase<Objects::UString*>* clientStates);
    static TraversalState* NewTraversalState(TraversalState* parent);
    Objects::IClone* Clone() override;
    // False when memory ran out part of the way (Clone then answers null).
    bool CopyFrom(TraversalState* source);
    void Reset(TraversalState* parent);
    TraversalState* CreateItemState(int item);
    bool CopyItem(TraversalState* source, int item);
    TraversalState* ExtractItem(int item);
    TraversalState* ExtractItem(Devices::IRenderItem* item);
    void AddItem(Devices::IRenderItem* item) { mRenderItems.Add(item); }

    // A copy takes over the source's client states. When memory for the
    // items runs out, an assigned state keeps what it held and CopyFailed
    // says so.
    TraversalState(const TraversalState& other);
    TraversalState& operator=(const TraversalState& other);
    bool CopyFailed() const { return mCopyFailed; }

    // Gives the state back to its pool (or destroys it when there is none).
    void Delete() override;
    // Lets go of everything the state holds (items, matrix, scheme, stage
    // set, path, sync object, client states) and keeps the state for reuse.
    void Scrub();

    // Client states.
    ClientTraversalState* Attach(Objects::UString* className);
    ClientTraversalState* Attach(ClientTraversalState* prototype);
    ClientTraversalState* ClientState(Objects::UString* className) const;
    // The selection record of the selection state attached under
    // "Vyx::Graphics::SelectionState" (the picking pipelines attach one to
    // their root state); null when none is attached.
    Devices::NodeState* SelectionState() const
    {
        const SelectionCache& c = mSelection;
        if (c.head != mClients.Get() || c.changes != ClientTraversalState::ChainChanges()) [[unlikely]]
            FindSelectionState();
        return c.client && c.client->IsActive() ? c.record : nullptr;
    }
    ClientStateIterator* GetClientStates();
    ClientTraversalState* FirstClientState() const { return mClients.Get(); }
    bool CopyClientStates(ClientLink& destination);
    bool CopyItemStates(ClientLink& destination, int item);
    void Merge(Devices::ADrawContext& dc, TraversalState& other, ClientTraversalState& first);
    void ClearStateObjects();

    // Drawing support.
    void Activate(Devices::ADrawContext& dc);
    void ActivateItem(Devices::ADrawContext& dc, int item);
    Objects::SharedMatrix* GetItemMatrix(Devices::IRenderItem& item);
    // The item's matrix re-expressed in `locale`; a new matrix (without a
    // reference) when it differs from the one of the state's locale.
    Objects::SharedMatrix* GetItemMatrix(Devices::IRenderItem& item, Objects::ALocale* locale);
    // The state's node as a render node; null for cells and foreign nodes.
    ARenderNode* RenderNode() const
    {
        return mValues.mRenderNodeKnown ? mValues.mRenderNode : LookUpRenderNode();
    }

    // Accessors.
    int LOD() const { return mValues.mLOD; }
    void LOD(int v) { mValues.mLOD = v; }
    int TextureLOD() const { return mValues.mTextureLOD; }
    void TextureLOD(int v) { mValues.mTextureLOD = v; }
    int ShaderLOD() const { return mValues.mShaderLOD; }
    void ShaderLOD(int v) { mValues.mShaderLOD = v; }
    int GeomLOD() const { return mValues.mGeomLOD; }
    void GeomLOD(int v) { mValues.mGeomLOD = v; }
    unsigned int StyleLOD() const { return mValues.mStyleLOD; }
    void StyleLOD(unsigned int v) { mValues.mStyleLOD = v; }
    float ScreenDistance() const { return mValues.mScreenDistance; }
    void ScreenDistance(float v) { mValues.mScreenDistance = v; }
    float ScreenSize() const { return mValues.mScreenSize; }
    void ScreenSize(float s)
    {
        mValues.mScreenSize = s;
        mValues.mScreenArea = 0.7853982f * s * s;
    }
    float ScreenArea() const { return mValues.mScreenArea; }
    void ScreenArea(float v) { mValues.mScreenArea = v; }
    float PixelSize() const { return mValues.mPixelSize; }
    void PixelSize(float v) { mValues.mPixelSize = v; }
    Objects::SharedMatrix* WorldMatrix() const { return mWorldMatrix.Get(); }
    void WorldMatrix(Objects::SharedMatrix* m)
    {
        mWorldMatrix = m;
        Holds(kHoldsMatrix, m);
    }
    int DepthPriority() const { return mValues.mDepthPriority; }
    void DepthPriority(int v) { mValues.mDepthPriority = v; }
    ECullState CullingState() const { return mValues.mCullingState; }
    void CullingState(ECullState v) { mValues.mCullingState = v; }
    Devices::ListOfRenderables& RenderItems() { return mRenderItems; }
    Objects::ISpatialNode* SpatialNode() const { return mValues.mSpatialNode; }
    void SpatialNode(Objects::ISpatialNode* node)
    {
        mValues.mSpatialNode = node;
        mValues.mRenderNodeKnown = node == nullptr;
        mValues.mRenderNode = nullptr;
        mValues.mVisited = false;
    }
    // The same, for a node whose render-node interface the caller already
    // looked up (null when it has none).
    void SpatialNode(Objects::ISpatialNode* node, ARenderNode* renderNode)
    {
        mValues.mSpatialNode = node;
        mValues.mRenderNodeKnown = true;
        mValues.mRenderNode = renderNode;
        mValues.mVisited = false;
    }
    Objects::ALocale* WorldLocale() const { return mValues.mWorldLocale; }
    void WorldLocale(Objects::ALocale* locale) { mValues.mWorldLocale = locale; }
    Objects::ITraversalSyncObject* SyncObject() const { return mSyncObject; }
    void SyncObject(Objects::ITraversalSyncObject* sync)
    {
        if (sync != mSyncObject)
            ExchangeSyncObject(sync);
    }
    Objects::SBox3& CurrentBox() { return mValues.mCurrentBox; }
    void CurrentBox(const Objects::SBox3& box) { mValues.mCurrentBox = box; }
    float CurrentLODRadius() const { return mValues.mCurrentLODRadius; }
    void CurrentLODRadius(float v) { mValues.mCurrentLODRadius = v; }
    Objects::UString* InputType() const { return mValues.mInputType; }
    void InputType(Objects::UString* type) { mValues.mInputType = type; }
    virtual void LocalGraphicScheme(Devices::GraphicScheme* scheme)
    {
        mLocalGraphicScheme = scheme;
        Holds(kHoldsScheme, scheme);
    }
    virtual Devices::GraphicScheme* LocalGraphicScheme() { return mLocalGraphicScheme.Get(); }
    virtual void LocalShaderStageSet(Devices::ShaderStageSet* set)
    {
        mLocalShaderStageSet = set;
        Holds(kHoldsStages, set);
    }
    virtual Devices::ShaderStageSet* LocalShaderStageSet() { return mLocalShaderStageSet.Get(); }
    bool ReceiveShadow() const { return mValues.mReceiveShadow; }
    void ReceiveShadow(bool v) { mValues.mReceiveShadow = v; }
    bool PreserveDrawOrder() const { return mValues.mPreserveDrawOrder; }
    void PreserveDrawOrder(bool v) { mValues.mPreserveDrawOrder = v; }
    // The occurrence path from the root to the node; none unless the pass
    // builds occurrence paths.
    Occurrence* Path() const { return mPath.Get(); }
    void Path(Occurrence* path)
    {
        mPath = path;
        Holds(kHoldsPath, path);
    }
    const vec4<float>* ExtraColorAndAlpha() const { return mExtraColor; }
    void ExtraColorAndAlpha(const vec4<float>* color)
    {
        if (color || mExtraColor)
            SetExtraColor(color);
    }
    unsigned int AttributeFlags() const { return mValues.mAttributeFlags; }
    void AttributeFlags(unsigned int flags) { mValues.mAttributeFlags = flags; }
    float LineWeight() const { return mValues.mLineWeight; }
    void LineWeight(float v) { mValues.mLineWeight = v; }
    bool LargestPixelSizeReady() const { return mValues.mLargestPixelSizeReady; }
    void LargestPixelSizeReady(bool v) { mValues.mLargestPixelSizeReady = v; }
    bool Visited() const { return mValues.mVisited; }
    void Visited(bool v) { mValues.mVisited = v; }

    // Pooling.
    static bool UseConcurrentTraversalStatePool();
    static void UseConcurrentTraversalStatePool(bool on, unsigned int count);
    static void Release();
    static TraversalState* NewInstance();

    static StateIndices mIndices;
    static bool mUseConcurrentTraversalStatePool;

    // Made for the pool only.
    static TraversalState* Construct();
    static void Destroy(TraversalState* state);

    // Used by the traversal body: the state becomes one of a node under
    // `parent`. The holders are only looked at when this state or its
    // parent fills one: a state reused node after node under a parent that
    // fills none copies the plain values alone, and one whose last node's
    // agents filled one gives it up here.
    void ResetState(TraversalState* parent)
    {
        mValues = parent->mValues;
        if (const unsigned holds = mHolds | parent->mHolds) [[unlikely]]
            CopyHolders(parent, holds);
        mRenderItems.Clear(); // keeps its storage for the state's next node
    }
    void ResetClient(TraversalState* parent)
    {
        // Most traversals carry no client states: nothing to mirror then.
        ClientTraversalState* from = parent->mClients.Get();
        ClientTraversalState* to = mClients.Get();
        if (!from && !to)
            return;
        // One client state on both sides, of one class (a picking pass's
        // selection state): the merge pass comes down to its reset.
        if (from && to && !from->Next() && !to->Next() && from->IsActive() &&
            from->StateIndex() == to->StateIndex())
        {
            to->Reset(from);
            to->IsActive(true);
            return;
        }
        MirrorChain(from, mClients, eReset, 0);
    }

    // The state index of a client-state class name (registry position + 1).
    static unsigned short IndexOf(Objects::UString* className);

protected:
    TraversalState();
    ~TraversalState() override;

private:
    friend class TraversalStatePool;
    enum EMerge
    {
        eReset,
        eCopy,
        eCopyItem,
    };
    // The merge pass that makes `destination`'s active client states mirror the
    // active ones of the chain beginning at `source`.
    // False when a client state could not be made for want of memory.
    static bool MirrorChain(ClientTraversalState* source, ClientLink& destination, EMerge mode, int item);
    ClientTraversalState* FindOrAddState(ClientTraversalState* prototype);

    // Made by the first root-state request; threads that make it at the same
    // time agree on one by compare-exchange.
    static std::atomic<TraversalState*> msNewInstance;

    // Which of the rarely set holders the state fills, kept by their
    // setters: a node whose state and parent state fill none of them (most
    // nodes of most passes) takes over the parent's plain values alone, and a
    // holder one node's agents filled is emptied again for the next node.
    static constexpr unsigned char kHoldsScheme = 0x1;
    static constexpr unsigned char kHoldsStages = 0x2;
    static constexpr unsigned char kHoldsPath = 0x4;
    static constexpr unsigned char kHoldsMatrix = 0x8;
    static constexpr unsigned char kHoldsSync = 0x10;
    static constexpr unsigned char kHoldsColor = 0x20;
    static constexpr unsigned char kHoldsObjects = kHoldsScheme | kHoldsStages | kHoldsPath;
    void Holds(unsigned char bit, const void* object)
    {
        mHolds = static_cast<unsigned char>(object ? (mHolds | bit) : (mHolds & ~bit));
    }
    // Takes over the parent's holders (`holds`: what either fills).
    [[gnu::noinline]] void CopyHolders(TraversalState* parent, unsigned holds);
    // Copies the parent's scheme, stage set and path.
    void CopyHeld(TraversalState* parent);
    // Lets go of the matrix, scheme, stage set, path and sync object.
    [[gnu::noinline]] void DropHeldObjects();

    ARenderNode* LookUpRenderNode() const;
    void FindSelectionState() const;
    void ExchangeSyncObject(Objects::ITraversalSyncObject* sync);
    void SetExtraColor(const vec4<float>* color);

    // The plain values a node's state takes over from its parent's, kept
    // together so that resetting a state copies them in one go.
    struct Values
    {
        int mLOD = 15;
        int mTextureLOD = 15;
        int mShaderLOD = 15;
        int mGeomLOD = 15;
        unsigned int mStyleLOD = 1;
        float mScreenDistance = 0.0f;
        float mScreenSize = 0.0f;
        float mScreenArea = 0.0f;
        float mPixelSize = 0.0f;
        int mDepthPriority = 0;
        ECullState mCullingState = CullState::Untested;
        float mCurrentLODRadius = -1.0f;
        float mLineWeight = 1.0f;
        // Attribute flags a node's state passes on to its subtree (0x80: the
        // subtree is being filed by an occurrence world's creation agents).
        unsigned int mAttributeFlags = 0;
        bool mVisited = false;
        bool mReceiveShadow = true;
        bool mPreserveDrawOrder = false;
        bool mLargestPixelSizeReady = false;
        // Whether mRenderNode answers for mSpatialNode.
        mutable bool mRenderNodeKnown = true;
        Objects::ISpatialNode* mSpatialNode = nullptr;
        // The render-node interface of mSpatialNode, looked up once per node.
        mutable ARenderNode* mRenderNode = nullptr;
        Objects::ALocale* mWorldLocale = nullptr;
        Objects::UString* mInputType = nullptr;
        Objects::SBox3 mCurrentBox;
    } mValues;
    unsigned char mHolds = 0;
    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrix;
    Devices::ListOfRenderables mRenderItems;
    bool mCopyFailed = false;
    Objects::ITraversalSyncObject* mSyncObject = nullptr;
    ClientLink mClients;
    // The selection state found in the chain by SelectionState, kept while
    // the chain keeps its head and no client state anywhere was linked or
    // destroyed since (ClientTraversalState::ChainChanges).
    struct SelectionCache
    {
        ClientTraversalState* head = nullptr;
        uint64_t changes = ~uint64_t(0);
        ClientTraversalState* client = nullptr;
        Devices::NodeState* record = nullptr;
    };
    mutable SelectionCache mSelection;
    Objects::AutoPtr<Devices::GraphicScheme> mLocalGraphicScheme;
    Objects::AutoPtr<Devices::ShaderStageSet> mLocalShaderStageSet;
    Objects::AutoPtr<Occurrence> mPath;
    vec4<float>* mExtraColor = nullptr;

    VYX_NET_OBJECT_COUNT(TraversalState);
};
} // namespace Graphics
} // namespace Vyx
