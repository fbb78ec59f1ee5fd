/*
 * Declares the record that agents read and change in turn while a node is visited. Agents share
 * results through it: one edits the render items or sets a level of detail, and the next one sees
 * the change. Client states hang on it as a chain that is searched by class name. The default
 * constructor and the destructor are protected, so outside code obtains states from the static
 * makers and ends them with Delete. Setting the screen size or the spatial node also changes a
 * second field, which makes the order of those calls matter.
 */
#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/ClientTraversalState.h"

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
    // Both overloads take a pointer, so a bare nullptr argument is ambiguous; a caller without a
    // parent has to pass a typed null pointer.
    static TraversalState* NewTraversalState(TraversalState* parent);
    Objects::IClone* Clone() override;
    void CopyFrom(TraversalState* source);
    void Reset(TraversalState* parent);
    TraversalState* CreateItemState(int item);
    void CopyItem(TraversalState* source, int item);
    TraversalState* ExtractItem(int item);
    TraversalState* ExtractItem(Devices::IRenderItem* item);
    void AddItem(Devices::IRenderItem* item);

    TraversalState(const TraversalState& other);
    TraversalState& operator=(const TraversalState& other);

    // Gives the state back to its pool (or destroys it when there is none).
    void Delete() override;

    // Client states.
    ClientTraversalState* Attach(Objects::UString* className);
    // As with NewTraversalState, a bare nullptr does not compile here, because it fits both
    // overloads of Attach.
    ClientTraversalState* Attach(ClientTraversalState* prototype);
    ClientTraversalState* ClientState(Objects::UString* className) const;
    ClientStateIterator* GetClientStates();
    ClientTraversalState* FirstClientState() const { return mClients.Get(); }
    // The destination is the link itself, not the state it points to, so the callee can replace
    // the head of the chain, even when the chain was empty.
    void CopyClientStates(ClientLink& destination);
    void CopyItemStates(ClientLink& destination, int item);
    void Merge(Devices::ADrawContext& dc, TraversalState& other, ClientTraversalState& first);
    void ClearStateObjects();

    // Drawing support.
    void Activate(Devices::ADrawContext& dc);
    void ActivateItem(Devices::ADrawContext& dc, int item);
    Objects::SharedMatrix* GetItemMatrix(Devices::IRenderItem& item);
    // The item's matrix re-expressed in `locale`; a new matrix (without a
    // reference) when it differs from the one of the state's locale.
    Objects::SharedMatrix* GetItemMatrix(Devices::IRenderItem& item, Objects::ALocale* locale);
    // Can be null, so agents test the answer before they use it and let the traversal go on when
    // there is no render node.
    ARenderNode* RenderNode() const;

    // Accessors.
    int LOD() const { return mLOD; }
    // Getter and setter share one name throughout this class: a call with an argument writes, a
    // call without one reads.
    void LOD(int v) { mLOD = v; }
    int TextureLOD() const { return mTextureLOD; }
    void TextureLOD(int v) { mTextureLOD = v; }
    int ShaderLOD() const { return mShaderLOD; }
    void ShaderLOD(int v) { mShaderLOD = v; }
    int GeomLOD() const { return mGeomLOD; }
    void GeomLOD(int v) { mGeomLOD = v; }
    unsigned int StyleLOD() const { return mStyleLOD; }
    void StyleLOD(unsigned int v) { mStyleLOD = v; }
    float ScreenDistance() const { return mScreenDistance; }
    void ScreenDistance(float v) { mScreenDistance = v; }
    float ScreenSize() const { return mScreenSize; }
    // Also derives the screen area, as that of a circle whose diameter is s: the factor is a
    // quarter of pi, so a size of 10 gives an area of about 78.54.
    void ScreenSize(float s)
    {
        mScreenSize = s;
        mScreenArea = 0.7853982f * s * s;
    }
    float ScreenArea() const { return mScreenArea; }
    // Replaces the derived area and leaves the size alone. Call it after ScreenSize, since a later
    // ScreenSize call overwrites the value given here.
    void ScreenArea(float v) { mScreenArea = v; }
    float PixelSize() const { return mPixelSize; }
    void PixelSize(float v) { mPixelSize = v; }
    Objects::SharedMatrix* WorldMatrix() const { return mWorldMatrix.Get(); }
    void WorldMatrix(Objects::SharedMatrix* m) { mWorldMatrix = m; }
    int DepthPriority() const { return mDepthPriority; }
    void DepthPriority(int v) { mDepthPriority = v; }
    unsigned int CullingState() const { return mCullingState; }
    void CullingState(unsigned int v) { mCullingState = v; }
    // Answers the state's own list, not a copy, so an agent that sets a slot to null hides that
    // item from the agents after it. Code that walks the list must therefore expect null slots.
    Devices::ListOfRenderables& RenderItems() { return mRenderItems; }
    Objects::ISpatialNode* SpatialNode() const { return mSpatialNode; }
    // A new node starts unvisited, so a state used again does not carry over the mark of its last
    // node. Visited(true) has to come after this call, or the mark is lost.
    void SpatialNode(Objects::ISpatialNode* node)
    {
        mSpatialNode = node;
        mVisited = false;
    }
    Objects::ALocale* WorldLocale() const { return mWorldLocale; }
    void WorldLocale(Objects::ALocale* locale) { mWorldLocale = locale; }
    Objects::ITraversalSyncObject* SyncObject() const { return mSyncObject; }
    void SyncObject(Objects::ITraversalSyncObject* sync);
    // The reference allows the box to be changed in place; the setter below copies a whole box in.
    Objects::SBox3& CurrentBox() { return mCurrentBox; }
    void CurrentBox(const Objects::SBox3& box) { mCurrentBox = box; }
    float CurrentLODRadius() const { return mCurrentLODRadius; }
    void CurrentLODRadius(float v) { mCurrentLODRadius = v; }
    Objects::UString* InputType() const { return mInputType; }
    void InputType(Objects::UString* type) { mInputType = type; }
    // The scheme and shader-stage accessors are virtual, unlike the plain ones around them, so a
    // derived state can answer something else. Go through them instead of reading the fields
    // directly.
    virtual void LocalGraphicScheme(Devices::GraphicScheme* scheme) { mLocalGraphicScheme = scheme; }
    virtual Devices::GraphicScheme* LocalGraphicScheme() { return mLocalGraphicScheme.Get(); }
    virtual void LocalShaderStageSet(Devices::ShaderStageSet* set) { mLocalShaderStageSet = set; }
    virtual Devices::ShaderStageSet* LocalShaderStageSet() { return mLocalShaderStageSet.Get(); }
    bool ReceiveShadow() const { return mReceiveShadow; }
    void ReceiveShadow(bool v) { mReceiveShadow = v; }
    bool PreserveDrawOrder() const { return mPreserveDrawOrder; }
    void PreserveDrawOrder(bool v) { mPreserveDrawOrder = v; }
    // Null until a colour has been set, so test the pointer before reading through it.
    const vec4<float>* ExtraColorAndAlpha() const { return mExtraColor; }
    void ExtraColorAndAlpha(const vec4<float>* color);
    float LineWeight() const { return mLineWeight; }
    void LineWeight(float v) { mLineWeight = v; }
    bool LargestPixelSizeReady() const { return mLargestPixelSizeReady; }
    void LargestPixelSizeReady(bool v) { mLargestPixelSizeReady = v; }
    bool Visited() const { return mVisited; }
    void Visited(bool v) { mVisited = v; }

    // Pooling.
    static bool UseConcurrentTraversalStatePool();
    static void UseConcurrentTraversalStatePool(bool on, unsigned int count);
    static void Release();
    static TraversalState* NewInstance();

    static StateIndices mIndices;
    // Static, so a change affects the whole process and not just one state.
    static bool mUseConcurrentTraversalStatePool;

    // Made for the pool only.
    static TraversalState* Construct();
    // Gives the pool a way to the destructor, which is protected and cannot be called from outside
    // the class.
    static void Destroy(TraversalState* state);

    // Used by the traversal body.
    void ResetState(TraversalState* parent);
    void ResetClient(TraversalState* parent);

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
    static void MirrorChain(ClientTraversalState* source, ClientLink& destination, EMerge mode, int item);
    ClientTraversalState* FindOrAddState(ClientTraversalState* prototype);

    static TraversalState* msNewInstance;

    int mLOD = 15;
    int mTextureLOD = 15;
    int mShaderLOD = 15;
    int mGeomLOD = 15;
    unsigned int mStyleLOD = 1;
    float mScreenDistance = 0.0f;
    float mScreenSize = 0.0f;
    float mScreenArea = 0.0f;
    float mPixelSize = 0.0f;
    Objects::AutoPtr<Objects::SharedMatrix> mWorldMatrix;
    int mDepthPriority = 0;
    // Starts at 127, not at zero, so code that builds a state from nothing must not assume a
    // cleared value.
    unsigned int mCullingState = 127;
    bool mVisited = false;
    Devices::ListOfRenderables mRenderItems;
    // A plain pointer that the setter merely stores: the state does not keep the node alive, so
    // the node must outlast its use here.
    Objects::ISpatialNode* mSpatialNode = nullptr;
    Objects::ALocale* mWorldLocale = nullptr;
    Objects::ITraversalSyncObject* mSyncObject = nullptr;
    Objects::SBox3 mCurrentBox;
    // Starts below zero, which no real radius can be, so an unset radius can be told from a radius
    // of zero.
    float mCurrentLODRadius = -1.0f;
    // The head of the client-state chain, as answered by FirstClientState.
    ClientLink mClients;
    // Has no initial value here, unlike the plain pointers above, so each constructor has to set
    // it.
    Objects::UString* mInputType;
    Objects::AutoPtr<Devices::GraphicScheme> mLocalGraphicScheme;
    Objects::AutoPtr<Devices::ShaderStageSet> mLocalShaderStageSet;
    bool mReceiveShadow = true;
    bool mPreserveDrawOrder = false;
    vec4<float>* mExtraColor = nullptr;
    float mLineWeight = 1.0f;
    bool mLargestPixelSizeReady = false;

    VYX_NET_OBJECT_COUNT(TraversalState);
};
} // namespace Graphics
} // namespace Vyx
