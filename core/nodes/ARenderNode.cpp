/*
 * Implements the base behaviour of scene nodes: optional data, cached realized data, matrix
 * placement and the box handed to a traversal. Priority, style, graphic scheme, shader stages and
 * clipping planes sit in keyed attachments, each paired with an item flag that its getter tests
 * first, so flag and attachment must change together. Realized data hangs on one atomic pointer,
 * whose cache lies either in separate storage or inside the node's own memory. RealizeWorldBox
 * joins these parts: it runs a static hook, takes box and matrix, applies style and billboard, and
 * leaves the results in the traversal state.
 */
#include "core/nodes/ARenderNode.h"
#include "core/style/StyleGraph.h"

#include "core/changes/ChangePacket.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/Billboard.h"
#include "core/nodes/DepthPriority.h"
#include "core/states/TraversalState.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace Vyx
{
namespace Graphics
{
using Devices::ADrawContext;
using Devices::EWorldBoxStatus;
using Objects::SBox3;
using Objects::SharedMatrix;
using Objects::UString;

// The hooks are static, so one replacement affects all nodes. The first three always hold a
// function and are called without a null test; the apply hook may be null.
ARenderNode::DestroyCB ARenderNode::mDestroyCB = &ARenderNode::DestroyImp;
ARenderNode::RealizeAttributesCB ARenderNode::mRealizeAttributesCB = &ARenderNode::RealizeAttributesImp;
ARenderNode::RealizeBoxCB ARenderNode::mRealizeBoxCB = &ARenderNode::RealizeWorldBoxImp;
ARenderNode::ApplyAttributesCB ARenderNode::mApplyAttributesCB = nullptr;

namespace
{
// The set is built on first use, so callbacks can be registered during static initialization
// regardless of the order in which source files are initialized.
AttachmentConsolidationCBSet& ConsolidationCallbacks()
{
    static AttachmentConsolidationCBSet set;
    return set;
}
} // namespace

// ---------------------------------------------------------------------------
// Life cycle

ARenderNode::ARenderNode()
{
    mTraversalMark.store(0);
}

// Copying changes the source: its realized data is taken over, so afterwards the source has no
// cache.
ARenderNode::ARenderNode(const ARenderNode& other)
    : ISpatialNode(other), ARefCounted(other), NetObjectCountImpl<ARenderNode>(other),
      mItemFlags(static_cast<unsigned int>(other.ItemFlags())), mEntity(other.mEntity),
      mLocale(other.mLocale), mTrailingFlag(other.mTrailingFlag)
{
    mTraversalMark.store(other.mTraversalMark.load());
    // The realized-data cache moves to the copy.
    mAttributes.store(TakeCache(const_cast<ARenderNode&>(other)));
}

ARenderNode& ARenderNode::operator=(const ARenderNode& other)
{
    if (this == &other)
        return *this;
    ARefCounted::operator=(other);
    mTraversalMark.exchange(other.mTraversalMark.load());
    ItemFlags(other.ItemFlags());
    mEntity = other.mEntity;
    mLocale = other.mLocale;
    mTrailingFlag = other.mTrailingFlag;
    // Goes through the setter so that the cache this node held before is dropped.
    Attributes(TakeCache(const_cast<ARenderNode&>(other)));
    return *this;
}

// Parts of derived classes are already destroyed when the hook runs, so virtual calls made from it
// reach this class's versions. The cache is still attached at that point and is dropped
// afterwards.
ARenderNode::~ARenderNode()
{
    mDestroyCB(this);
    if (AttributeCache* cache = mAttributes.exchange(nullptr))
        DropCache(cache);
}

// Ends a cache according to where it lives. A cache inside the node's own memory only has its
// destructor run, since its bytes go away with the node; any other cache goes to Destroy.
void ARenderNode::DropCache(AttributeCache* cache)
{
    if (IsOwnCache(cache))
    {
        // Offset 0 means that there is no own cache, so the address stops counting as one.
        mOwnCacheAt = 0;
        cache->~AttributeCache();
    }
    else
        AttributeCache::Destroy(cache);
}

// The own cache is known by its byte offset from the node. With offset 200, only the address 200
// bytes past this node matches; a null cache never does.
bool ARenderNode::IsOwnCache(const AttributeCache* cache) const
{
    return mOwnCacheAt && cache == reinterpret_cast<const AttributeCache*>(
                                       reinterpret_cast<const char*>(this) + mOwnCacheAt);
}

// Adopts a cache built inside the node's own memory, behind its start. The offset must fit in one
// byte, hence the range 1 to 255.
void ARenderNode::OwnCache(AttributeCache* cache)
{
    const ptrdiff_t at = reinterpret_cast<char*>(cache) - reinterpret_cast<char*>(this);
    assert(at > 0 && at <= 255);
    // The previous cache is dropped while the old offset still describes it. Dropping an own cache
    // also zeroes the offset, so the new one must be stored after this call.
    Attributes(cache);
    mOwnCacheAt = static_cast<uint8_t>(at);
}

void ARenderNode::DropOwnCache()
{
    AttributeCache* cache = mAttributes.load();
    // The exchange succeeds only if the pointer is still the one just tested, so a cache installed
    // by another thread meanwhile is left alone.
    if (IsOwnCache(cache) && mAttributes.compare_exchange_strong(cache, nullptr))
        DropCache(cache);
}

// Detaches the source's cache for use by another node. A separately stored cache is passed on as
// it is; one inside the source cannot outlive it, so its contents are moved out first. The result
// is null when the source had no cache or the move failed.
AttributeCache* ARenderNode::TakeCache(ARenderNode& source)
{
    AttributeCache* cache = source.mAttributes.exchange(nullptr);
    if (!source.IsOwnCache(cache))
        return cache;
    AttributeCache* moved = AttributeCache::MoveOut(*cache);
    if (!moved)
        Objects::ObjModel::Error("out of memory: the copied node's realized data is dropped", "ARenderNode");
    // The emptied own cache is ended only after its contents were moved, and also when the move
    // failed.
    source.DropCache(cache);
    return moved;
}

// Takes over the given cache and drops the one it replaces. Setting the same pointer again drops
// nothing, and null just clears the cache.
void ARenderNode::Attributes(AttributeCache* cache)
{
    AttributeCache* previous = mAttributes.exchange(cache);
    if (previous && previous != cache)
        DropCache(previous);
}

// ---------------------------------------------------------------------------
// Identity

UString* ARenderNode::CLIPPING_PLANES_INTERFACE_ID()
{
    static UString* id = Objects::Intern(u"Vyx.ClippingPlanes");
    return id;
}

UString* ARenderNode::BILLBOARD_INTERFACE_ID()
{
    return Billboard::InterfaceID();
}

// The node's own id comes first, then the two bases are asked in turn. The result is an untyped
// pointer, so a caller must cast it to the type that the id names.
void* ARenderNode::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    if (void* p = Objects::ISpatialNode::GetInterface(id))
        return p;
    return Objects::ARefCounted::GetInterface(id);
}

UString* ARenderNode::ClassName()
{
    return InterfaceID();
}

// ---------------------------------------------------------------------------
// Default slots

bool ARenderNode::IsCell()
{
    return false;
}
Objects::IWorldIterator* ARenderNode::GetIterator(Objects::ESceneFilter)
{
    return nullptr;
}
bool ARenderNode::HasChildren()
{
    return false;
}
void ARenderNode::RealizeAttributes(ADrawContext& dc, TraversalState& state)
{
    mRealizeAttributesCB(dc, state, this);
}

void ARenderNode::ApplyAttributes(ADrawContext& dc, TraversalState& state)
{
    if (mApplyAttributesCB)
        mApplyAttributesCB(dc, state, this);
}

Devices::ENodeSelectionResult ARenderNode::SelectTest(ADrawContext&, const Devices::SelectionContext&,
                                                      TraversalState&, Devices::IIntersectionList*)
{
    return static_cast<Devices::ENodeSelectionResult>(0);
}

// The caller receives a newly allocated packet for this node on each call.
IChangePacket* ARenderNode::NewChangePacket()
{
    return new ChangePacket(this);
}
void ARenderNode::WorldMatrix(const mat4<double>&, Objects::ALocaleStrategy*) {}
// Falls back to the getter without a context, so a subclass whose matrix does not depend on the
// traversal needs to override only that one.
SharedMatrix* ARenderNode::WorldMatrix(ADrawContext&, TraversalState&)
{
    return WorldMatrix();
}
void ARenderNode::WorldMatrix(SharedMatrix*, bool) {}
void ARenderNode::WorldBox(SBox3&) {}
SBox3 ARenderNode::WorldBox(ADrawContext&, TraversalState&)
{
    return WorldBox();
}
bool ARenderNode::HasWorldBox()
{
    return true;
}
const SBox3* ARenderNode::LODBox()
{
    return nullptr;
}
ILODMapSchema* ARenderNode::LODMapSchema()
{
    return nullptr;
}
vec3<double> ARenderNode::GeometryOrigin()
{
    return {0.0, 0.0, 0.0};
}
bool ARenderNode::HasLODs()
{
    return Test(ItemFlag::HasLODs);
}
int ARenderNode::VertexCountOfLOD(int lod)
{
    return RealizedVertexCountOfLOD(lod);
}

// ---------------------------------------------------------------------------
// Hooks

ARenderNode::DestroyCB ARenderNode::DestroyMethodCB()
{
    return mDestroyCB;
}
// Passing null restores the built-in function, which keeps the pointer callable.
void ARenderNode::DestroyMethodCB(DestroyCB fn)
{
    mDestroyCB = fn ? fn : &DestroyImp;
}
ARenderNode::RealizeAttributesCB ARenderNode::RealizeAttributesMethodCB()
{
    return mRealizeAttributesCB;
}
void ARenderNode::RealizeAttributesMethodCB(RealizeAttributesCB fn)
{
    mRealizeAttributesCB = fn ? fn : &RealizeAttributesImp;
}
ARenderNode::RealizeBoxCB ARenderNode::RealizeBoxMethodCB()
{
    return mRealizeBoxCB;
}
void ARenderNode::RealizeBoxMethodCB(RealizeBoxCB fn)
{
    mRealizeBoxCB = fn ? fn : &RealizeWorldBoxImp;
}
ARenderNode::ApplyAttributesCB ARenderNode::ApplyAttributesMethodCB()
{
    return mApplyAttributesCB;
}
// Null is stored as it is and switches the hook off, since ApplyAttributes tests it before the
// call.
void ARenderNode::ApplyAttributesMethodCB(ApplyAttributesCB fn)
{
    mApplyAttributesCB = fn;
}
void ARenderNode::DestroyImp(ARenderNode*) {}
void ARenderNode::RealizeAttributesImp(ADrawContext&, TraversalState&, ARenderNode*) {}
// Status 0 tells RealizeWorldBox to carry on with its own computation; any other value from a hook
// ends it there.
EWorldBoxStatus ARenderNode::RealizeWorldBoxImp(ADrawContext&, TraversalState&, ARenderNode*)
{
    return static_cast<EWorldBoxStatus>(0);
}

AttachmentConsolidationCBSet& ARenderNode::AttachmentConsolidationCallbackSet()
{
    return ConsolidationCallbacks();
}

void ARenderNode::AddAttachmentConsolidationCallback(AttachmentConsolidationFn fn)
{
    if (!fn)
        return;
    ConsolidationCallbacks().Add(fn, nullptr);
}

void ARenderNode::RemoveAttachmentConsolidationCallback(AttachmentConsolidationFn fn)
{
    ConsolidationCallbacks().Remove(fn, nullptr);
}

void ARenderNode::ClearAttachmentConsolidationCallback()
{
    ConsolidationCallbacks().Clear();
}

// ---------------------------------------------------------------------------
// Attachments

void ARenderNode::SetAttachmentImp(UString* key, void* value)
{
    if (!HasAttachment(key))
        AddAttachment(key, value);
    else if (value)
        SetAttachment(key, value);
    else
        RemoveAttachment(key);
}

// Takes over the value. If adding it fails, nothing else would own it, so it is deleted here.
void ARenderNode::SetAttachmentImp(UString* key, Objects::IDelete* value)
{
    if (!HasAttachment(key))
    {
        if (!AddIDeleteAttachment(key, value) && value)
            value->Delete();
    }
    else if (value)
    {
        SetIDeleteAttachment(key, value);
    }
    else
    {
        RemoveAttachment(key);
    }
}

void ARenderNode::SetAttachmentImp(UString* key, Objects::ARefCounted* value)
{
    if (!HasAttachment(key))
        AddRefCountedAttachment(key, value);
    else if (value)
        SetRefCountedAttachment(key, value);
    else
        RemoveAttachment(key);
}

// Nodes without the flag skip the attachment lookup. Priority 0 is the default and is also the
// answer when the attachment is missing or of another type.
int ARenderNode::Priority()
{
    if (!Test(ItemFlag::HasPriority))
        return 0;
    Objects::IDelete* data = GetAttachmentIDeleteData(DepthPriority::InterfaceID());
    DepthPriority* priority = data ? dynamic_cast<DepthPriority*>(data) : nullptr;
    return priority ? priority->Priority() : 0;
}

// Priority 0 is represented by having no attachment, so setting it removes the stored object and
// clears the flag.
void ARenderNode::Priority(int priority)
{
    if (priority != 0)
    {
        DepthPriority* value = new DepthPriority(priority);
        if (!value)
            return;
        SetAttachmentImp(DepthPriority::InterfaceID(), static_cast<Objects::IDelete*>(value));
        SetFlags(ItemFlag::HasPriority, true);
        return;
    }
    SetAttachmentImp(DepthPriority::InterfaceID(), static_cast<Objects::IDelete*>(nullptr));
    SetFlags(ItemFlag::HasPriority, false);
}

Objects::UString* ARenderNode::StyleGraphID()
{
    static Objects::UString* const id = Objects::Intern(u"StyleGraph");
    return id;
}

StyleGraph* ARenderNode::Style()
{
    if (!Test(ItemFlag::HasStyle))
        return nullptr;
    Objects::ARefCounted* data = GetAttachmentRefCountedData(StyleGraphID());
    // The object is asked for the style interface instead of being cast directly, so one that does
    // not provide it yields null.
    return data ? static_cast<StyleGraph*>(data->GetInterface(StyleGraphID())) : nullptr;
}

void ARenderNode::Style(Objects::ARefCounted* graph)
{
    SetFlags(ItemFlag::HasStyle, graph != nullptr);
    SetAttachmentImp(StyleGraphID(), graph);
}

Devices::GraphicScheme* ARenderNode::LocalGraphicScheme()
{
    if (!Test(ItemFlag::HasGraphicScheme))
        return nullptr;
    Objects::ARefCounted* data = GetAttachmentRefCountedData(Devices::GraphicScheme::InterfaceID());
    return data ? static_cast<Devices::GraphicScheme*>(
                      data->GetInterface(Devices::GraphicScheme::InterfaceID()))
                : nullptr;
}

// Setting the current scheme again changes nothing, and null on a node without a scheme returns
// here too.
void ARenderNode::LocalGraphicScheme(Devices::GraphicScheme* scheme)
{
    if (scheme == LocalGraphicScheme())
        return;
    SetFlags(ItemFlag::HasGraphicScheme, scheme != nullptr);
    SetAttachmentImp(Devices::GraphicScheme::InterfaceID(), static_cast<Objects::ARefCounted*>(scheme));
}

Devices::ShaderStageSet* ARenderNode::LocalShaderStageSet()
{
    if (!Test(ItemFlag::HasShaderStageSet))
        return nullptr;
    Objects::ARefCounted* data = GetAttachmentRefCountedData(Devices::ShaderStageSet::InterfaceID());
    return data ? static_cast<Devices::ShaderStageSet*>(
                      data->GetInterface(Devices::ShaderStageSet::InterfaceID()))
                : nullptr;
}

void ARenderNode::LocalShaderStageSet(Devices::ShaderStageSet* set)
{
    if (set == LocalShaderStageSet())
        return;
    SetFlags(ItemFlag::HasShaderStageSet, set != nullptr);
    SetAttachmentImp(Devices::ShaderStageSet::InterfaceID(), static_cast<Objects::ARefCounted*>(set));
}

void ARenderNode::ClippingPlanes(Objects::APlaneSetBase* planes)
{
    if (planes)
    {
        SetFlags(ItemFlag::HasClippingPlanes, true);
        // Replacing is tried first; the planes are added only when the replacement reports false.
        if (!SetRefCountedAttachment(CLIPPING_PLANES_INTERFACE_ID(), planes))
            AddRefCountedAttachment(CLIPPING_PLANES_INTERFACE_ID(), planes);
        return;
    }
    if (Test(ItemFlag::HasClippingPlanes))
    {
        SetFlags(ItemFlag::HasClippingPlanes, false);
        RemoveAttachment(CLIPPING_PLANES_INTERFACE_ID());
    }
}

Objects::APlaneSetBase* ARenderNode::ClippingPlanes()
{
    if (!Test(ItemFlag::HasClippingPlanes))
        return nullptr;
    Objects::ARefCounted* data = GetAttachmentRefCountedData(CLIPPING_PLANES_INTERFACE_ID());
    if (!data)
        return nullptr;
    return static_cast<Objects::APlaneSetBase*>(data->GetInterface(Objects::APlaneSetBase::InterfaceID()));
}

// Sums the vertices of the realized, unstylized base items of one level of detail. Items of 100
// and 50 vertices give 150. A node without a cache or without data for that level gives 0, and
// entries without geometry are skipped.
int ARenderNode::RealizedVertexCountOfLOD(int lod)
{
    AttributeCache* cache = Attributes();
    if (!cache)
        return 0;
    CacheContainer container;
    if (!cache->GetCacheContainer(container, AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                                  lod, 1))
        return 0;
    int total = 0;
    for (int i = 0; i < container.Count(); ++i)
    {
        Objects::ARefCounted* entry = container[i];
        Devices::IRenderItem* item = entry ? AsRenderItem(entry) : nullptr;
        Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
        if (geometry)
            total += geometry->VertexCount();
    }
    return total;
}

// ---------------------------------------------------------------------------
// Matrices for double-precision placement

Objects::ADevMatrix ARenderNode::WorldMatrixWithoutOrigin()
{
    SharedMatrix* matrix = WorldMatrix();
    if (!matrix)
        return Objects::ADevMatrix();
    Objects::ADevMatrix m = DeviceMatrixOf(*matrix);
    vec3<double> o = GeometryOrigin();
    SetRow4FromPoint(m, vec3<double>{-o.x, -o.y, -o.z});
    return m;
}

// A missing matrix counts as finite, since it places nothing. The method only warns and reports;
// leaving the node out is up to the caller.
bool ARenderNode::WorldMatrixIsFinite(const SharedMatrix* matrix)
{
    if (!matrix || matrix->Matrix().IsFinite())
        return true;
    char where[96];
    UString* name = ClassName();
    // The converted name is a temporary that lives until this call ends, and the size limit cuts
    // long names to fit the buffer.
    std::snprintf(where, sizeof where, "%s %p", name ? OS::Utf16ToUtf8(name->Text()).c_str() : "node",
                  static_cast<void*>(this));
    Devices::Sys::Warning("A node's world matrix is not finite: the node is left out of frames and picks.",
                          where);
    return false;
}

// Builds a new matrix that includes the geometry origin. Without a matrix the origin itself
// becomes the fourth row. The result belongs to no locale, so mLocale is cleared.
SharedMatrix* ARenderNode::CombineOriginAndWorld(SharedMatrix* m)
{
    Objects::AutoPtr<SharedMatrix> hold(m);
    vec3<double> o = GeometryOrigin();
    Objects::ADevMatrix d = m ? DeviceMatrixOf(*m) : Objects::ADevMatrix();
    if (m)
        SetRow4FromPoint(d, o);
    else
        SetRow4(d, o);
    mLocale = nullptr;
    return NewSharedMatrix(d);
}

SharedMatrix* ARenderNode::CombineOriginAndWorld(const mat4<double>& m, Objects::ALocaleStrategy* strategy)
{
    if (strategy)
    {
        // The strategy receives the double matrix together with the origin and names the locale
        // that the resulting device matrix belongs to; both must be kept as a pair.
        Objects::ALocale* locale = nullptr;
        Objects::ADevMatrix d = LocaleMatrixOf(strategy, m, GeometryOrigin(), locale);
        mLocale = locale;
        return NewSharedMatrix(d);
    }
    Objects::ADevMatrix d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            SetElement(d, r, c, static_cast<float>(m.at(r, c)));
    SharedMatrix* copy = NewSharedMatrix(d);
    SharedMatrix* result = CombineOriginAndWorld(copy);
    mLocale = nullptr;
    return result;
}

// Shifts a matrix by an offset. A zero offset returns the same object, not a copy, so callers must
// not assume that the result is new. A null matrix with a nonzero offset starts from a default
// one.
SharedMatrix* ARenderNode::OffsetWorldMatrix(SharedMatrix* m, const vec3<double>& offset)
{
    if (offset.x == 0.0 && offset.y == 0.0 && offset.z == 0.0)
        return m;
    if (mLocale)
    {
        // The helper may choose another locale for the shifted matrix, so the local variable is
        // written back afterwards.
        Objects::ALocale* locale = mLocale;
        SharedMatrix* result = OffsetInLocale(m, offset, locale);
        mLocale = locale;
        return result;
    }
    Objects::ADevMatrix d = m ? DeviceMatrixOf(*m) : Objects::ADevMatrix();
    SetRow4FromPoint(d, offset);
    return NewSharedMatrix(d);
}

// Call this once the new origin is in effect, passing the old one. Moving from (1, 0, 0) to (4, 0,
// 0) shifts the matrix by (3, 0, 0).
SharedMatrix* ARenderNode::GeometryOriginChanged(SharedMatrix* m, const vec3<double>& previous)
{
    vec3<double> o = GeometryOrigin();
    return OffsetWorldMatrix(m, vec3<double>{o.x - previous.x, o.y - previous.y, o.z - previous.z});
}

void ARenderNode::CalcStylizedBoundingBoxMS(SBox3& box, double modifier)
{
    // The modifier is a full width, so half of it counts per side. Modifier 2 gives 1 on each axis
    // without a matrix; a 45 degree turn about z gives about 1.41 in x and y and 1 in z.
    double h = modifier * 0.5;
    // The widening is the box of the half-size cube turned by the node's
    // matrix: each component sums the absolute entries of its column, so the
    // box grows on every axis whatever the rotation.
    vec3<double> v{h, h, h};
    if (SharedMatrix* matrix = WorldMatrix())
    {
        Objects::ADevMatrix d = DeviceMatrixOf(*matrix);
        for (int c = 0; c < 3; ++c)
        {
            double sum = 0.0;
            // The fourth row holds the translation and is left out, since position must not affect
            // the widening.
            for (int r = 0; r < 3; ++r)
                sum += h * std::fabs(static_cast<double>(Element(d, r, c)));
            (&v.x)[c] = sum;
        }
    }
    GrowBox(box, v);
}

void ARenderNode::CalcStylizedBoundingBoxSS(ADrawContext& dc, SBox3& box, double modifier)
{
    // A box whose minimum z holds this exact value is left as it is.
    if (BoxMinZ(box) == -6981463572480.0)
        return;
    int width = 0, height = 0;
    // An unknown or empty target leaves the box unchanged and keeps the divisions below from
    // dividing by zero.
    if (!TargetSize(dc, width, height) || width <= 0 || height <= 0)
        return;
    // Pixels become fractions of the target: 4 pixels on 800 by 600 give 0.005 and about 0.0067.
    ScreenWidenBox(dc, box, modifier / width, modifier / height);
}

// ---------------------------------------------------------------------------
// Realization of the box

SharedMatrix* ARenderNode::BillboardMatrix(ADrawContext& dc, TraversalState& state)
{
    Objects::ARefCounted* data = GetAttachmentRefCountedData(BILLBOARD_INTERFACE_ID());
    Billboard* billboard =
        data ? static_cast<Billboard*>(data->GetInterface(Billboard::InterfaceID())) : nullptr;
    if (!billboard)
        return nullptr;
    // The matrix depends on the current view state, so it is computed before each read.
    billboard->ComputeBillboardMatrix(dc, state);
    return billboard->WorldMatrix();
}

// Computes the node's placed box and passes the accumulated matrix on to the state. Status 0 means
// that a finite box and its radius were stored; with status 1 the state's box and radius stay
// untouched, though the matrix may still be updated.
EWorldBoxStatus ARenderNode::RealizeWorldBox(ADrawContext& dc, TraversalState& state)
{
    SBox3 box;
    SBox3 lodBox;
    bool hasLODBox = false;
    int status = 1;
    if (HasWorldBox())
    {
        EWorldBoxStatus hook = mRealizeBoxCB(dc, state, this);
        // A hook that returns a nonzero status has the last word, and the code below does not
        // touch the state.
        if (hook != 0)
            return hook;
        box = WorldBox(dc, state);
        status = IsInfiniteBox(box) ? 1 : 0;
        // Lines widened by a model-space style grow the box before placing it.
        if (status == 0)
            if (StyleGraph* graph = Style())
                if (graph->ResultSpace() == StyleGraph::eResultModelSpace && graph->BoundsModifier() > 0.0)
                    CalcStylizedBoundingBoxMS(box, graph->BoundsModifier());
        if (const SBox3* lod = LODBox())
        {
            lodBox = *lod;
            hasLODBox = true;
        }
    }

    // The state's matrix is replaced further down, while the box still needs the parent's matrix,
    // so a reference is held here.
    Objects::AutoPtr<SharedMatrix> parent(state.WorldMatrix());
    Objects::ALocale* parentLocale = state.WorldLocale();
    SharedMatrix* m = WorldMatrix(dc, state);

    if (Test(ItemFlag::Billboard))
    {
        SharedMatrix* b = BillboardMatrix(dc, state);
        if (b)
        {
            if (status == 0)
            {
                // The box already includes the node's own matrix. The inverse takes that out
                // before the billboard matrix is applied; without an own matrix the billboard
                // matrix is applied directly.
                Objects::ADevMatrix t =
                    WorldMatrix() ? MultiplyDev(InverseOf(*m), DeviceMatrixOf(*b)) : DeviceMatrixOf(*b);
                TransformBox(box, t);
                if (hasLODBox)
                    TransformBox(lodBox, t);
            }
            // The billboard matrix replaces the accumulated one instead of being combined with the
            // parent, and this branch returns before the parent steps.
            state.WorldMatrix(b);
            state.WorldLocale(mLocale);
            if (status == 0)
            {
                state.CurrentBox(box);
                state.CurrentLODRadius(static_cast<float>(hasLODBox ? BoxRadius(lodBox) : BoxRadius(box)));
            }
            return static_cast<EWorldBoxStatus>(status);
        }
        // The node is marked as a billboard but has no matrix for it, so its box is not reported;
        // the ordinary matrix is still passed on.
        status = 1;
    }

    // Without a parent the node's matrix is the accumulated one, even when null. With a parent but
    // no own matrix, the state keeps the parent's matrix and locale.
    if (!parent.Get())
    {
        state.WorldMatrix(m);
        state.WorldLocale(mLocale);
    }
    else if (m)
    {
        Objects::ALocale* locale = nullptr;
        Objects::ADevMatrix combined = MultiplyInLocales(*m, mLocale, *parent.Get(), parentLocale, locale);
        state.WorldMatrix(NewSharedMatrix(combined));
        state.WorldLocale(locale);
    }

    if (status == 0)
    {
        if (parent.Get())
        {
            // Only the parent's matrix is applied, because the box already includes the node's
            // own. The LOD box takes the same steps so that both stay in one space.
            TransformBox(box, DeviceMatrixOf(*parent.Get()));
            TransformBoxToWorld(box, parentLocale);
            if (hasLODBox)
            {
                TransformBox(lodBox, DeviceMatrixOf(*parent.Get()));
                TransformBoxToWorld(lodBox, parentLocale);
            }
        }
        // Screen-space styles widen the placed box by their pixels.
        if (StyleGraph* graph = Style())
            if (graph->ResultSpace() == StyleGraph::eResultScreenSpace && graph->BoundsModifier() > 0.0)
                CalcStylizedBoundingBoxSS(dc, box, graph->BoundsModifier());
        state.CurrentBox(box);
        // The radius comes from the LOD box when the node supplies one, otherwise from the box
        // just stored, including any widening by the style.
        state.CurrentLODRadius(static_cast<float>(hasLODBox ? BoxRadius(lodBox) : BoxRadius(box)));
    }
    return static_cast<EWorldBoxStatus>(status);
}
} // namespace Graphics
} // namespace Vyx
