/*
 * Holds a text object and turns it into render items for a scene graph, and also answers box and
 * selection queries about it. Setters change the text object and mark later stages stale;
 * RealizeNode rebuilds what is needed in the order layout, absolute positions, level ladder, glyph
 * runs, and puts the resulting items in the attribute cache. mLodCache keeps the ladder and its
 * runs between calls, and ItemFlag::FullyRealized says whether they may be used. Screen-resolution
 * text also keeps runs per pixel size, which are swapped in and out of the ladder.
 */
#include "text/nodes/ATextNode.h"

#include <cmath>
#include <iterator>
#include <new>
#include <string>

#include "core/CoreTypes.h"
#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectInstanceCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "text/render/effects/TextEffectInstance.h"
#include "text/render/items/TextRenderItem.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/AFullText.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/strings/UString.h"
#include "text/nodes/TextChangePacket.h"
#include "text/nodes/TextMetrics.h"
#include "text/nodes/TextNodeAttribute.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/render/generators/RenderableTextRun.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
using Graphics::AttributeCache;
using Graphics::AttributeLODList;
namespace ItemFlag = Graphics::ItemFlag;

namespace
{
// The pixel size of text whose projection has no depth.
constexpr float kUnprojectablePixelSize = 16777216.0f;

// Item flags the text node sets at construction.
constexpr unsigned int kConstructionFlags = ItemFlag::NoIntersectionEdges | ItemFlag::PreserveDrawOrder;

// The box is inverted, with its minimum above its maximum, so it cannot be mistaken for a real
// extent of zero size. SelectTest recognises it by comparing against 1e30.
Objects::_Box2 EmptyExtent()
{
    Objects::_Box2 box;
    box.mMin = {2e30f, 2e30f};
    box.mMax = {-2e30f, -2e30f};
    return box;
}
} // namespace

ATextNode::ATextNode()
{
    // The world box is computed on demand, and LODs stay off until SetTextFlags turns them on.
    SetFlags(ItemFlag::WorldBoxValid | ItemFlag::HasLODs, false);
    SetFlags(kConstructionFlags, true);
    Attributes(AttributeCache::New());
}

ATextNode::~ATextNode()
{
    // The realization is held by a raw pointer and the LOD box by an atomic one, so both have to
    // be freed by hand.
    DeleteRealization(mLodCache);
    mLodCache = nullptr;
    DropLODBox();
}

// Creates the text object on first use and reports whether there is one afterwards. Callers that
// get false leave the node as it was.
bool ATextNode::EnsureFullText()
{
    if (!mFullText)
        GenerateInternalRepresentation();
    return mFullText != nullptr;
}

void ATextNode::ReplaceFullText(AFullText* text)
{
    // The node takes over the pointer. Being handed the object it already holds must do nothing,
    // because a reset would destroy the very object that is to be kept.
    if (mFullText.get() != text)
        mFullText.reset(text);
}

void ATextNode::TextData(const wchar* text)
{
    if (!EnsureFullText())
        return;
    mFullText->MarkupString(text);
    InvalidRealization();
}

void ATextNode::TextData(const wchar* text, unsigned count)
{
    if (!EnsureFullText())
        return;
    mFullText->MarkupString(text, int(count));
    InvalidRealization();
}

const wchar* ATextNode::TextData()
{
    if (!EnsureFullText())
        return nullptr;
    return mFullText->MarkupString().TextData();
}

void ATextNode::DefaultTextStyle(const TextStyle& style)
{
    if (!EnsureFullText())
        return;
    mFullText->DefaultTextStyleKey(TextStyleCache::Instance()->Key(style));
    // The markup has not changed, so the text object must be told that its parse is stale before
    // the new default style can take effect.
    mFullText->InvalidParse();
    InvalidRealization();
}

TextStyle ATextNode::DefaultTextStyle()
{
    if (!EnsureFullText())
        return TextStyle();
    return mFullText->DefaultTextStyle();
}

// The pointer must really be an AFullText, since the cast is unchecked, and it belongs to the node
// afterwards. Null leaves the node without a text object until EnsureFullText is next called.
void ATextNode::InternalRepresentation(void* fullText)
{
    ReplaceFullText(static_cast<AFullText*>(fullText));
    InvalidRealization();
}

// Hands out a clone, so changes to the result do not reach this node. A node without text gives
// null instead of creating one.
AFullText* ATextNode::CopyInternalRepresentation()
{
    return mFullText ? mFullText->clone() : nullptr;
}

Objects::UString* ATextNode::TextEffectInstanceID()
{
    // Interned once and then reused, so the setter and the getter look up the attachment under the
    // same key.
    static Objects::UString* const id = Objects::Intern(u"TextEffectInstance");
    return id;
}

void ATextNode::TextEffectInstance(Devices::EffectInstance* instance)
{
    SetAttachmentImp(TextEffectInstanceID(), static_cast<Objects::ARefCounted*>(instance));
}

Devices::EffectInstance* ATextNode::TextEffectInstance() const
{
    return static_cast<Devices::EffectInstance*>(GetAttachmentRefCountedData(TextEffectInstanceID()));
}

Graphics::IChangePacket* ATextNode::NewChangePacket()
{
    return new (std::nothrow) TextChangePacket(*this);
}

// The mask may hold several bits, which are set or cleared together. The node's LOD flag has to
// follow eLevelsOfDetail, because RealizeNode uses it to decide which level its items are filed
// under. The layout is redone but the parse is kept.
void ATextNode::SetTextFlags(uint32_t mask, bool on)
{
    mTextFlags = on ? (mTextFlags | mask) : (mTextFlags & ~mask);
    HasLODs(TestTextFlags(eLevelsOfDetail));
    InvalidStructure();
}

void ATextNode::WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy)
{
    Objects::AutoPtr<Objects::SharedMatrix> combined(CombineOriginAndWorld(matrix, strategy));
    if (EnsureFullText())
        mFullText->WorldMatrix(combined.Get());
    // Both boxes are in world space and depend on the matrix. Layout and realized runs do not go
    // stale through a move, so they are kept.
    SetFlags(ItemFlag::WorldBoxValid, false);
    DropLODBox();
}

void ATextNode::WorldMatrix(Objects::SharedMatrix* matrix, bool)
{
    if (EnsureFullText())
        mFullText->WorldMatrix(matrix);
    SetFlags(ItemFlag::WorldBoxValid, false);
    DropLODBox();
}

// Reading does not create a text object, unlike the setters, so null is a normal answer for a node
// without text.
Objects::SharedMatrix* ATextNode::WorldMatrix()
{
    return mFullText ? mFullText->WorldMatrix() : nullptr;
}

void ATextNode::Extent(const Objects::_Box2& box)
{
    if (EnsureFullText())
        mFullText->Extent(box);
}

// This can run the whole layout, so it is not a plain getter. WorldBox, SelectTest and
// GetTextNodeMetrics rely on that to bring the layout up to date. If layout fails, the inverted
// empty box is returned.
Objects::_Box2 ATextNode::Extent()
{
    if (GenerateLayout() && mFullText)
        return mFullText->Extent();
    return EmptyExtent();
}

Objects::SBox3 ATextNode::WorldBox()
{
    if (Test(ItemFlag::WorldBoxValid))
        return mWorldBox;
    // Extent has to come first: it runs the layout, after which the flag tested below tells
    // whether there is an extent to use.
    const Objects::_Box2 extent = Extent();
    if (mFullText && mFullText->TestFlags(AFullText::kExtentSet))
    {
        // The text lies in the plane z = 0 of its own space. The flat box is moved by the text's
        // matrix and boxed again along the axes, then carried from the node's locale to the world.
        Objects::SBox3 box({extent.mMin.x, extent.mMin.y, 0.0}, {extent.mMax.x, extent.mMax.y, 0.0});
        box.TransformAndRebox(mFullText->WorldMatrix());
        Graphics::TransformBoxToWorld(box, Locale());
        mWorldBox = box;
        SetFlags(ItemFlag::WorldBoxValid, true);
        return mWorldBox;
    }
    // The valid flag stays off here, so the next call tries again instead of keeping the cleared
    // box.
    mWorldBox.Clear();
    return mWorldBox;
}

// A box given from outside is ignored, since the world box is derived from the extent and the
// matrix.
void ATextNode::WorldBox(Objects::SBox3&)
{
}

// Built on first request and shared until DropLODBox. Several threads may ask at once, so the
// finished box is published through an atomic pointer and without a lock. The node owns the
// result.
const Objects::SBox3* ATextNode::LODBox()
{
    if (Objects::SBox3* box = mLODBox.load(std::memory_order_acquire))
        return box;
    if (!mFullText)
        return nullptr;
    // The box is a vertical line as high as the tallest run, not the whole text: a height of 2.5
    // gives (0, 0, 0) to (0, 2.5, 0) before the transform. A long text is thus measured by its
    // letter height and not by its width.
    auto* box = new (std::nothrow)
        Objects::SBox3({0.0, 0.0, 0.0}, {0.0, double(mFullText->GetMaximumHeightOfTextRuns()), 0.0});
    if (!box)
        return nullptr;
    box->TransformAndRebox(mFullText->WorldMatrix());
    Graphics::TransformBoxToWorld(*box, Locale());
    Objects::SBox3* expected = nullptr;
    // If another thread published first, the exchange fails and leaves that thread's box in
    // expected. The one made here is then surplus and is deleted.
    if (!mLODBox.compare_exchange_strong(expected, box, std::memory_order_acq_rel))
    {
        delete box;
        return expected;
    }
    return box;
}

void ATextNode::DropLODBox()
{
    // The exchange gives the old pointer to one caller, so it cannot be deleted twice. Pointers
    // that LODBox returned earlier are dead after this.
    delete mLODBox.exchange(nullptr, std::memory_order_acq_rel);
}

Graphics::ILODMapSchema* ATextNode::LODMapSchema()
{
    return TextSystem::LODMapSchema();
}

// Tests the text as one flat rectangle, its extent, and not glyph by glyph, so a pick between two
// letters still hits. With a null list the method merely answers whether there was a hit;
// otherwise it also records one.
Devices::ENodeSelectionResult ATextNode::SelectTest(Devices::ADrawContext& dc,
                                                    const Devices::SelectionContext& context,
                                                    Graphics::TraversalState& state, Devices::IIntersectionList* hits)
{
    using Devices::ISelectionRegion2D;
    Devices::NodeState* ns = state.SelectionState();
    // Text is selectable as a whole object; other selection levels find nothing here.
    if (!ns || ns->SelectionLevel() != Devices::eLevelObject)
        return Devices::eSelectionMiss;
    const Objects::_Box2 extent = Extent();
    if (extent.mMin.x > 1e30f && extent.mMax.x < -1e30f)
        return Devices::eSelectionMiss;
    // The corners run around the rectangle from the minimum, so corners 0 and 2 are opposite and
    // the two triangles below share that diagonal.
    const float corners[12] = {extent.mMin.x, extent.mMin.y, 0.0f, extent.mMin.x, extent.mMax.y, 0.0f,
                               extent.mMax.x, extent.mMax.y, 0.0f, extent.mMax.x, extent.mMin.y, 0.0f};
    static constexpr int kTriangles[6] = {0, 1, 2, 2, 3, 0};
    const bool closest = context.ClosestHitOnly();
    // Starting distance for the region tests. For closest-hit selection the list may replace it
    // with the minimum it already holds.
    float distance = 1.001f;
    if (closest && hits)
        hits->TryGetMinimumDistance(distance, dc.IsParallelPass());

    Devices::ISelectionRegion* region = dc.SelectionRegion();
    if (!region)
        return Devices::eSelectionMiss;
    const Objects::ADevMatrix world = state.WorldMatrix() ? state.WorldMatrix()->Matrix() : Objects::ADevMatrix();
    Objects::ALocale* locale = state.WorldLocale();
    bool hit = false;
    bool alwaysAdd = false;
    switch (context.mode)
    {
    case Devices::eSelectWindow:
    {
        int index = -1;
        // A window needs the whole rectangle inside. In a convex region four corners inside prove
        // that, but a concave one may cut into the rectangle between them, so its triangles are
        // tested as well.
        hit = region->TestVerticesIn(4, 3, corners, world, locale, context, *ns, distance, index) &&
              (region->IsConvex() ||
               region->TestTrianglesIn(2, kTriangles, 3, corners, world, locale, context, *ns, distance));
        break;
    }
    case Devices::eSelectOutline:
    case Devices::eSelectCrossing:
    {
        // Regions that are not drawn on the window have no box test: corners
        // all in them stand for "inside", anything else is left to the
        // triangles.
        int result = ISelectionRegion2D::eBoxPartly;
        int index = -1;
        if (auto* flat = static_cast<ISelectionRegion2D*>(region->GetInterface(ISelectionRegion2D::InterfaceID())))
            result = flat->TestVerticesToBox(4, 3, corners, Objects::EPRIMITIVE_TRIANGLELIST, world, locale, context,
                                             *ns, distance, index, nullptr);
        else if (region->TestVerticesIn(4, 3, corners, world, locale, context, *ns, distance, index))
            result = ISelectionRegion2D::eBoxInside;
        // No corner in the region still leaves a region inside the quad (a
        // pick on the middle of a label): the triangles decide every case
        // short of all corners in.
        if (result == ISelectionRegion2D::eBoxInside)
            hit = alwaysAdd = true;
        else
            hit = region->TestTrianglesCrossing(2, kTriangles, 3, corners, world, locale, context, *ns, distance);
        break;
    }
    default:
        Devices::Sys::Error(u"Invalid Selection Type");
        return Devices::eSelectionMiss;
    }
    if (!hit)
        return Devices::eSelectionMiss;
    if (!hits)
        return Devices::eSelectionHit;
    Devices::IIntersection* record = hits->NewItemIntersection();
    if (!record)
        return Devices::eSelectionMiss;
    // Releases this method's hold on the record at each exit below.
    Objects::AutoPtr<Devices::IIntersection> hold(record);
    record->HitNode(static_cast<Objects::ARefCounted*>(this));
    record->HitPath(ns->Path());
    record->WorldMatrix(ns->WorldMatrix());
    record->Distance(distance);
    // A text with all corners inside the region is added even in closest-hit mode, where other
    // hits have to compete by distance.
    if (closest && !alwaysAdd)
        hits->AddIfShortestDistance(record, dc.IsParallelPass());
    else
        hits->Add(record);
    // The callback check runs last, when the record already has its node, path, matrix and
    // distance.
    record->CheckOnHitCB(context, *ns);
    return Devices::eSelectionHit;
}

Objects::ListOfCurves<float>* ATextNode::OutlineCurves()
{
    // The order matters: absolute positions are worked out from the layout, and the curves are
    // asked for after both.
    if (GenerateLayout() && GenerateAbsolutePosition() && mFullText)
        return mFullText->OutlineCurves();
    return nullptr;
}

TextMetrics* ATextNode::GetTextNodeMetrics()
{
    // Extent is called for its side effect of running the layout; its result is not needed. The
    // metrics are a new object that the caller has to free.
    if (!mFullText || mFullText->State() != AFullText::kLaidOut)
        Extent();
    return mFullText ? new (std::nothrow) TextMetrics(*mFullText) : nullptr;
}

// The mildest of the three invalidations: it frees the realized runs and both boxes but leaves the
// parse and layout alone. InvalidData and InvalidStructure go through it after marking their own
// stage stale.
void ATextNode::InvalidRealization()
{
    DeleteRealization(mLodCache);
    mLodCache = nullptr;
    SetFlags(ItemFlag::FullyRealized | ItemFlag::WorldBoxValid, false);
    DropLODBox();
}

// For changes to the content: the text is parsed again, and the realization built on the old parse
// is dropped.
void ATextNode::InvalidData()
{
    if (mFullText)
        mFullText->InvalidParse();
    InvalidRealization();
}

// For changes that affect the arrangement but not the content, so the parse can stay.
void ATextNode::InvalidStructure()
{
    if (mFullText)
        mFullText->InvalidLayout();
    InvalidRealization();
}

void ATextNode::ResetCachedRuns(std::unique_ptr<TextResolutionCache>& holder)
{
    auto fresh = std::unique_ptr<TextResolutionCache>(new (std::nothrow) TextResolutionCache());
    // One entry more than the capacity, because ScreenResolutionRun searches from index 1 and
    // leaves entry 0 alone. A capacity of 8 gives nine entries, of which 1 to 8 are used.
    if (fresh)
        fresh->Entries.resize(size_t(TextGlobalSetting::GetRenderingSetting().BestQualityCacheCapacity()) + 1);
    // If the allocation failed, the holder becomes null, which ScreenResolutionRun handles by
    // generating runs without a cache.
    holder = std::move(fresh);
}

// Null is allowed. The caller has to clear its own pointer, since the parameter is a copy.
void ATextNode::DeleteRealization(TextLodCache* cache)
{
    delete cache;
}

// Prepares the level ladder; the glyph runs themselves are generated later by RealizeNode, for the
// level it needs. On failure FullyRealized stays off, so the next RealizeNode starts over.
bool ATextNode::TextRealization(bool instanced, bool screenResolution, RenderableGeneratorFacade& facade)
{
    if (!TextSystem::Started(u"ATextNode::TextRealization") || !GenerateLayout() || !GenerateAbsolutePosition())
        return false;
    facade.Initialize(mTextFlags);
    if (!mLodCache)
    {
        mLodCache = new (std::nothrow) TextLodCache();
        if (!mLodCache)
            return false;
    }
    // Runs kept per pixel size belong to the ladder they were made with, so a new ladder starts
    // with an empty set.
    if (screenResolution)
        ResetCachedRuns(mLodCache->ResolutionCache);
    if (facade.BuildLodTable(mFullText.get(), mLodCache) != 1)
        return false;
    // Remembered so that RealizeNode can notice when the node switches between shared and separate
    // vertex buffers.
    mLodCache->Instanced = instanced ? 1 : 0;
    SetFlags(ItemFlag::FullyRealized, true);
    return true;
}

bool ATextNode::GetBaseCacheContainer(Devices::ADrawContext&, Graphics::TraversalState& state,
                                      Graphics::CacheContainer& container)
{
    AttributeCache* cache = Attributes();
    // Text without LODs is filed under the fixed level 15. RealizeNode stores its items with the
    // same rule, and the two must agree or the lookup would miss them.
    const int lod = HasLODs() ? state.GeomLOD() : 15;
    return cache && cache->GetCacheContainer(container, AttributeLODList::BaseDataID(),
                                             AttributeLODList::UnstylizedID(), lod, 1);
}

// Translates the node's text flags into the generator's. ProjectedPixelSize may later add
// eRenderNotScreenAligned, which depends on the view and not on the node.
uint32_t ATextNode::RenderFlags(bool instanced, bool screenResolution) const
{
    uint32_t flags = 0;
    if (instanced)
        flags |= eRenderInstanced;
    if (TestTextFlags(eUseDrawOrderZ))
        flags |= eRenderDrawOrderZ;
    if (TestTextFlags(eFixedSize))
        flags |= eRenderFixedSize;
    if (TestTextFlags(eRenderFlag10))
        flags |= eRenderTwelveVertices;
    if (TestTextFlags(eRenderFlag20))
        flags |= eRenderFromFlag10;
    if (TestTextFlags(eRenderFlag40))
        flags |= eRenderFromFlag8;
    if (screenResolution)
        flags |= eRenderScreenResolution;
    return flags;
}

void ATextNode::AddTextRenderItem(Devices::IRenderItem* item, int lod, bool temporary)
{
    if (AttributeCache* cache = Attributes())
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                        Graphics::AsRefCounted(item), lod, temporary, 1);
}

void ATextNode::AddRunItems(const LodRenderableTextRun& runs, int lod, bool temporary)
{
    if (!runs.Runs)
        return;
    for (const auto& run : *runs.Runs)
        for (int i = 0; i < run->Items.Count(); ++i)
        {
            Devices::IRenderItem* item = run->Items[i];
            if (!item)
                continue;
            // Clipping settings are applied each time the items are handed over, so runs reused
            // from the cache pick up the node's current planes.
            if (Test(ItemFlag::IgnoreDCClipping))
                item->IgnoreDCClippingPlanes(true);
            item->ClippingPlanes(ClippingPlanes());
            AddTextRenderItem(item, lod, temporary);
        }
}

// Measures how many pixels one unit of text height covers, by projecting the text's origin and the
// point one unit above it and taking their distance on the target. With w = 1, no rotation, m(1,
// 1) = 0.01 and a target 1000 pixels high, that is 0.01 * 500 = 5 pixels. Without a render target
// it returns 1 and leaves renderFlags alone.
float ATextNode::ProjectedPixelSize(Devices::ADrawContext& dc, Graphics::TraversalState& state,
                                    uint32_t& renderFlags) const
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::ATarget* target = device ? device->RenderTarget(0) : nullptr;
    if (!target)
        return 1.0f;
    const Objects::ADevMatrix world = state.WorldMatrix() ? state.WorldMatrix()->Matrix() : Objects::ADevMatrix();
    const Objects::ADevMatrix m = Objects::ADevMatrix::Multiply(
        Objects::ALocaleStrategy::CalculateTransform(world, state.WorldLocale(), dc.ViewLocale()),
        dc.ViewLocaleProjMatrix());
    // Row vectors: the origin projects to row 3, the unit point up adds row 1.
    const float x0 = m(3, 0), y0 = m(3, 1), w0 = m(3, 3);
    const float x1 = m(1, 0) + m(3, 0), y1 = m(1, 1) + m(3, 1), w1 = m(1, 3) + m(3, 3);
    const double diagonal = double(m(3, 3));
    // These terms tilt or turn the text against the screen and are compared relative to the w
    // term. The test is written negated so that a NaN, as from 0 / 0, also counts as not aligned.
    for (float v : {m(0, 1), m(0, 2), m(1, 0), m(1, 2)})
    {
        const double r = double(v) / diagonal;
        if (!(r >= -0.0001 && r <= 0.0001))
        {
            renderFlags |= eRenderNotScreenAligned;
            break;
        }
    }
    // A point with w = 0 has no place on the screen, and dividing by it must be avoided.
    if (w0 == 0.0f || w1 == 0.0f)
        return kUnprojectablePixelSize;
    const int hw = target->Width() / 2, hh = target->Height() / 2;
    const float sx0 = (x0 / w0 + 1.0f) * float(hw), sy0 = (1.0f - y0 / w0) * float(hh);
    const float sx1 = (x1 / w1 + 1.0f) * float(hw), sy1 = (1.0f - y1 / w1) * float(hh);
    return std::sqrt((sx0 - sx1) * (sx0 - sx1) + (sy0 - sy1) * (sy0 - sy1));
}

// Moves a cached set of runs into a ladder entry. Runs have one owner at a time, so
// resolutions.Current records which cache entry the ladder's runs were borrowed from. The cache
// must exist and both indices must be in range.
void ATextNode::SwapInCachedRun(TextLodCache& cache, int ladderIndex, int cacheIndex)
{
    TextResolutionCache& resolutions = *cache.ResolutionCache;
    LodRenderableTextRun& entry = *cache.Ladder[size_t(ladderIndex)];
    // The borrowed runs go back first, or the move below would destroy them. With Current at -1
    // there is no entry to return them to, and they are let go. Swapping in the current entry
    // itself also works: its runs go back and come out again.
    if (resolutions.Current >= 0 && size_t(resolutions.Current) < resolutions.Entries.size())
        resolutions.Entries[size_t(resolutions.Current)].Runs = std::move(entry.Runs);
    CachedLodRenderableTextRun& in = resolutions.Entries[size_t(cacheIndex)];
    entry.Runs = std::move(in.Runs);
    resolutions.Current = cacheIndex;
    // A higher Age means more recent use; the search for a victim in ScreenResolutionRun relies on
    // this.
    in.Age = resolutions.Clock++;
}

// Resizes glyph rectangles in place, each about its own origin, so letters change size while their
// spacing stays. Editing the vertices avoids generating the run again for a small change of zoom.
void ATextNode::RescaleGlyphQuads(LodRenderableTextRun& runs, float factor, int verticesPerGlyph)
{
    if (!runs.Runs || verticesPerGlyph <= 0)
        return;
    for (auto& run : *runs.Runs)
    {
        if (!run->GlyphOrigins)
            continue;
        const Objects::_ArrayList<vec2<float>>& origins = *run->GlyphOrigins;
        for (int i = 0; i < run->Items.Count(); ++i)
        {
            Devices::IRenderItem* item = run->Items[i];
            auto* text = item ? static_cast<TextRenderItem*>(item->GetInterface(TextRenderItem::InterfaceID())) : nullptr;
            Devices::IRenderGeom* geometry = text ? text->RenderGeometry() : nullptr;
            auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(
                                        geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                                  : nullptr;
            Devices::AVertexBuffer* vb = mesh ? mesh->VertexBuffer() : nullptr;
            if (!vb)
                continue;
            // The stride is applied to a float pointer below, so it counts floats, and each vertex
            // needs at least two for x and y.
            const int stride = vb->Stride(0);
            auto* data = static_cast<float*>(vb->Map(0, 2));
            if (!data || stride < 2)
            {
                // A buffer that was mapped has to be unmapped even when its layout is of no use
                // here.
                if (data)
                    vb->UnMap(0);
                continue;
            }
            const int glyphs = vb->VertexCount() / verticesPerGlyph;
            const Objects::_ArrayList<int>& indices = text->GlyphIndices();
            for (int g = 0; g < glyphs && g < indices.Count(); ++g)
            {
                // Items may hold some of a run's glyphs, so the list maps a position in the buffer
                // to the glyph's origin in the run. Glyphs without a valid origin keep their size.
                const int at = indices[g];
                if (at < 0 || at >= origins.Count())
                    continue;
                const vec2<float> o = origins.Data()[at];
                for (int v = 0; v < verticesPerGlyph; ++v)
                {
                    float* p = data + size_t(g * verticesPerGlyph + v) * size_t(stride);
                    // With origin 10, vertex 14 and factor 0.5 the result is (14 - 10) * 0.5 + 10
                    // = 12; a vertex on the origin does not move.
                    p[0] = (p[0] - o.x) * factor + o.x;
                    p[1] = (p[1] - o.y) * factor + o.y;
                }
            }
            vb->UnMap(0);
        }
    }
}

// Switches an item between point and linear sampling by giving it another effect instance. The
// variants are told apart by name: the point-sampled one carries the suffix "_PSamp". They are
// shared through the device's cache, so a clone is made when the cache has none for that name and
// texture.
void ATextNode::SetGlyphSampling(Devices::AVirtualDevice* device, Devices::IRenderItem& item, bool pointSampled)
{
    Devices::EffectInstance* current = item.EffectInst();
    auto* text = current ? static_cast<Text::TextEffectInstance*>(
                               current->GetInterface(Text::TextEffectInstance::InterfaceID()))
                         : nullptr;
    if (!text || !device || !current->Name())
        return;
    static constexpr char16_t kSuffix[] = u"_PSamp";
    constexpr size_t kSuffixLength = std::size(kSuffix) - 1;
    const std::u16string name(current->Name()->Text());
    bool suffixed = name.size() >= kSuffixLength;
    // Compares the end of the name without regard to ASCII case, so "Text_psamp" counts as
    // suffixed too.
    for (size_t i = 0; suffixed && i < kSuffixLength; ++i)
    {
        const char16_t c = name[name.size() - kSuffixLength + i];
        suffixed = (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) ==
                   (kSuffix[i] >= u'A' && kSuffix[i] <= u'Z' ? char16_t(kSuffix[i] + 32) : kSuffix[i]);
    }
    if (suffixed == pointSampled)
        return;
    // The suffix is added or cut off, turning "Text" into "Text_PSamp" or back, so repeated
    // switching does not pile up suffixes.
    const std::u16string wanted =
        pointSampled ? name + kSuffix : name.substr(0, name.size() - kSuffixLength);
    Objects::UString* wantedName = Objects::Intern(wanted.c_str());
    Devices::EffectInstanceCache& cache = device->Caches().EffectInstances();
    Objects::AutoPtr<Devices::EffectInstance> found(
        TextEffectInstance::CachedFor(cache, wantedName, text->Texture() ? text->Texture()->TheTexture() : nullptr));
    if (!found.Get())
    {
        // The current instance may serve other items as well, so a clone is changed in its place.
        auto* copy = static_cast<Devices::EffectInstance*>(current->Clone());
        if (!copy)
            return;
        Objects::AutoPtr<Devices::EffectInstance> hold(copy);
        auto* copyText =
            static_cast<Text::TextEffectInstance*>(copy->GetInterface(Text::TextEffectInstance::InterfaceID()));
        Devices::ASamplerState* sampler =
            Devices::AcquireSamplerState(device, Objects::Intern(pointSampled ? u"PointClamp" : u"TextLinearSamplerState"));
        // The copy gets a texture binding of its own, so that the instance it
        // came from keeps its sampling.
        if (copyText && copyText->Texture())
        {
            Objects::AutoPtr<Devices::TextureInstance> texture(
                new (std::nothrow) Devices::TextureInstance(copyText->Texture()->TheTexture(), sampler));
            if (texture.Get())
                copyText->Texture(texture.Get());
        }
        copy->Name(wantedName);
        // If the cache refuses the clone, the item keeps the effect it had.
        if (!cache.Add(copy))
            return;
        found = hold;
    }
    item.EffectInst(found.Get());
}

// Fills the chosen ladder entry with glyphs made for the given pixel size and returns 1 on
// success. It first looks for cached runs of the same rounded letter height and rescales them if
// needed; otherwise it generates new ones and stores them over the least recently used entry.
// Requires mLodCache and a valid ladder index.
int ATextNode::ScreenResolutionRun(Devices::ADrawContext& dc, RenderableGeneratorFacade& facade, int chosen,
                                   uint32_t renderFlags, float pixel)
{
    TextLodCache& cache = *mLodCache;
    LodRenderableTextRun& entry = *cache.Ladder[size_t(chosen)];
    // Shape-font runs are shared by the ladder's levels and pixel sizes, so they are requested
    // until they exist and not again after that.
    LodRenderableTextRun* shapeTarget = cache.ShapeFontRun.Runs ? nullptr : &cache.ShapeFontRun;
    const TextStyle style = mFullText->DefaultTextStyle();
    // Point sampling is chosen for text that lies square to the screen and is not stretched in
    // width.
    const bool pointSampled = !(renderFlags & eRenderNotScreenAligned) && style.Width == 1.0f;
    auto sample = [&](LodRenderableTextRun& runs)
    {
        if (!runs.Runs)
            return;
        for (auto& run : *runs.Runs)
            for (int i = 0; i < run->Items.Count(); ++i)
                if (Devices::IRenderItem* item = run->Items[i])
                    SetGlyphSampling(dc.VirtualDevice(), *item, pointSampled);
    };
    if (!cache.ResolutionCache)
        ResetCachedRuns(cache.ResolutionCache);
    TextResolutionCache* resolutions = cache.ResolutionCache.get();
    const int count = resolutions ? int(resolutions->Entries.size()) : 0;
    // Without a usable entry the glyphs are made for this size each time.
    if (count <= 1)
        return facade.GenerateRenderable(mFullText.get(), uint32_t(chosen), renderFlags, pixel, &entry, shapeTarget);

    const float h = style.Height;
    // Sizes match when the letter height rounds to the same whole pixel. With height 0.2, pixel
    // sizes 50 and 51.2 give 10 and 10.24 and share an entry, while 53 gives 10.6, rounds to 11
    // and needs another.
    const long wanted = long(std::floor(h * pixel + 0.5f));
    for (int i = 1; i < count; ++i)
    {
        CachedLodRenderableTextRun& c = resolutions->Entries[size_t(i)];
        // A negative Resolution marks an entry that cannot match.
        if (c.Resolution < 0.0f || long(std::floor(h * c.Resolution + 0.5f)) != wanted)
            continue;
        const float scaled = c.ScaledResolution;
        SwapInCachedRun(cache, chosen, i);
        // The vertices were last fitted to the size in scaled. Going from 50 to 51.2 shrinks them
        // by 50 / 51.2, about 0.977, so the glyphs cover the same pixels as before. Differences up
        // to 0.01 percent are ignored. The count of 12 or 6 has to match the vertices generated
        // under eRenderTwelveVertices.
        if (std::fabs((scaled - pixel) / pixel) > 0.0001f)
            RescaleGlyphQuads(entry, scaled / pixel, TestTextFlags(eRenderFlag10) ? 12 : 6);
        sample(entry);
        // Records what the vertices fit now, as the base for the next rescale. Resolution keeps
        // the size the glyphs were made for, so matching does not drift with repeated small zooms.
        resolutions->Entries[size_t(i)].ScaledResolution = pixel;
        return 1;
    }
    // The least recently used entry makes room; never-used ones go first.
    int victim = 1;
    int oldest = resolutions->Clock;
    for (int i = 1; i < count; ++i)
        if (resolutions->Entries[size_t(i)].Age < oldest)
        {
            oldest = resolutions->Entries[size_t(i)].Age;
            victim = i;
        }
    // Generated into a separate object, so that a failure leaves the victim and the ladder entry
    // as they were.
    LodRenderableTextRun made;
    const int status =
        facade.GenerateRenderable(mFullText.get(), uint32_t(chosen), renderFlags, pixel, &made, shapeTarget);
    if (status != 1)
        return status;
    CachedLodRenderableTextRun& v = resolutions->Entries[size_t(victim)];
    v.Resolution = v.ScaledResolution = pixel;
    v.Runs = std::move(made.Runs);
    // The victim's items are the ladder's now: the entry they came from
    // takes them back only when it is still another one.
    if (resolutions->Current == victim)
        resolutions->Current = -1;
    SwapInCachedRun(cache, chosen, victim);
    return status;
}

// Brings the attribute cache up to date for the level being drawn. It rebuilds the realization if
// needed, stops early when the cache already has items for this level, and otherwise adds
// background, glyph and shape-font runs, then an attribute for the node. A failure on the way
// returns with what was added so far.
void ATextNode::RealizeNode(Devices::ADrawContext& dc, Graphics::TraversalState& state, Objects::IWorldIterator**)
{
    const bool instanced = Test(ItemFlag::SharedVertexBuffers);
    // Existing runs were made for the other kind of vertex buffer and cannot be used, so the
    // realization is built again.
    if (TestAll(ItemFlag::FullyRealized) && mLodCache && (mLodCache->Instanced != 0) != instanced)
        InvalidRealization();
    bool screenResolution = TestTextFlags(eScreenResolution) &&
                            (TestTextFlags(eLevelsOfDetail) || !TestTextFlags(eSmoothGlyphs));
    RenderableGeneratorFacade facade(dc, this);
    if (!TestAll(ItemFlag::FullyRealized))
    {
        // Items from the old realization must go before the new ones are added, or the lookup
        // below would find them and stop.
        if (AttributeCache* cache = Attributes())
            cache->ClearIDs(AttributeLODList::BaseDataID(), nullptr, -1, 1);
        if (!TextRealization(instanced, screenResolution, facade))
            return;
    }
    if (!TestAll(ItemFlag::FullyRealized) || !mLodCache)
        return;
    const int lod = HasLODs() ? state.GeomLOD() : 15;
    Graphics::CacheContainer container;
    if (GetBaseCacheContainer(dc, state, container) && container.Count() > 0)
        return;
    // With LODs on, level 4 alone uses screen resolution. This has to be settled before the render
    // flags are computed, since they include it.
    if (TestTextFlags(eLevelsOfDetail))
        screenResolution = screenResolution && lod == 4;
    uint32_t renderFlags = RenderFlags(instanced, screenResolution);
    float pixel = 1.0f;
    if (screenResolution)
        pixel = ProjectedPixelSize(dc, state, renderFlags);
    facade.Initialize(mTextFlags);

    TextLodCache& cache = *mLodCache;
    // The background does not depend on the chosen level and is generated once per realization. It
    // is added ahead of the glyphs.
    if (!cache.BackgroundRun.Runs)
        facade.GenerateBackground(mFullText.get(), &cache.BackgroundRun, renderFlags);
    AddRunItems(cache.BackgroundRun, lod, false);

    const int count = int(cache.Ladder.size());
    if (count == 0)
        return;
    // Picks the first entry whose Level is not below lod, or the last entry if there is none; this
    // takes the ladder as sorted upwards. With levels 2, 5 and 9, a lod of 4 selects the entry for
    // 5, and a lod of 12 the entry for 9.
    int chosen = 0;
    for (int i = count - 2; i >= 0; --i)
        if (cache.Ladder[size_t(i)]->Level < lod)
        {
            chosen = i + 1;
            break;
        }
    LodRenderableTextRun& entry = *cache.Ladder[size_t(chosen)];
    // Shifting by 32 or more would be undefined, so entries beyond the mask get no bit and are
    // generated each time they are needed.
    const uint32_t bit = chosen < 32 ? (1u << chosen) : 0u;
    if (screenResolution)
    {
        if (ScreenResolutionRun(dc, facade, chosen, renderFlags, pixel) != 1)
            return;
    }
    else if (!(cache.GeneratedLevels & bit))
    {
        LodRenderableTextRun* shapeTarget = cache.ShapeFontRun.Runs ? nullptr : &cache.ShapeFontRun;
        if (facade.GenerateRenderable(mFullText.get(), uint32_t(chosen), renderFlags, 1.0f, &entry, shapeTarget) !=
            1)
            return;
        // Set after success, so a level that failed is tried again next time.
        cache.GeneratedLevels |= bit;
    }
    // Screen-resolution items fit one view's pixel size, so they go in as temporary; the
    // shape-font items below serve other sizes too and do not.
    AddRunItems(entry, lod, screenResolution);
    AddRunItems(cache.ShapeFontRun, lod, false);

    // The attribute is filed under the same level as the items. If it cannot be allocated, the
    // items are kept without it.
    Objects::AutoPtr<TextNodeAttribute> attribute(new (std::nothrow) TextNodeAttribute(this));
    if (attribute.Get())
        if (AttributeCache* attributes = Attributes())
            attributes->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), attribute.Get(),
                                 lod, false, 1);
}

} // namespace Vyx::Text
