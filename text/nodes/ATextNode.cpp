#include "text/nodes/ATextNode.h"

#include <new>

#include "core/CoreTypes.h"
#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/RenderItem.h"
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
// Item flags the text node sets at construction.
constexpr unsigned int kConstructionFlags = ItemFlag::NoIntersectionEdges | ItemFlag::PreserveDrawOrder;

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
    SetFlags(ItemFlag::WorldBoxValid | ItemFlag::HasLODs, false);
    SetFlags(kConstructionFlags, true);
    Attributes(AttributeCache::New());
}

ATextNode::~ATextNode()
{
    DeleteRealization(mLodCache);
    mLodCache = nullptr;
    DropLODBox();
}

bool ATextNode::EnsureFullText()
{
    if (!mFullText)
        GenerateInternalRepresentation();
    return mFullText != nullptr;
}

void ATextNode::ReplaceFullText(AFullText* text)
{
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
    mFullText->InvalidParse();
    InvalidRealization();
}

TextStyle ATextNode::DefaultTextStyle()
{
    if (!EnsureFullText())
        return TextStyle();
    return mFullText->DefaultTextStyle();
}

void ATextNode::InternalRepresentation(void* fullText)
{
    ReplaceFullText(static_cast<AFullText*>(fullText));
    InvalidRealization();
}

AFullText* ATextNode::CopyInternalRepresentation()
{
    return mFullText ? mFullText->clone() : nullptr;
}

Objects::UString* ATextNode::TextEffectInstanceID()
{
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

Objects::SharedMatrix* ATextNode::WorldMatrix()
{
    return mFullText ? mFullText->WorldMatrix() : nullptr;
}

void ATextNode::Extent(const Objects::_Box2& box)
{
    if (EnsureFullText())
        mFullText->Extent(box);
}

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
    const Objects::_Box2 extent = Extent();
    if (mFullText && mFullText->TestFlags(AFullText::kExtentSet))
    {
        Objects::SBox3 box({extent.mMin.x, extent.mMin.y, 0.0}, {extent.mMax.x, extent.mMax.y, 0.0});
        box.TransformAndRebox(mFullText->WorldMatrix());
        Graphics::TransformBoxToWorld(box, Locale());
        mWorldBox = box;
        SetFlags(ItemFlag::WorldBoxValid, true);
        return mWorldBox;
    }
    mWorldBox.Clear();
    return mWorldBox;
}

void ATextNode::WorldBox(Objects::SBox3&)
{
}

const Objects::SBox3* ATextNode::LODBox()
{
    if (Objects::SBox3* box = mLODBox.load(std::memory_order_acquire))
        return box;
    if (!mFullText)
        return nullptr;
    auto* box = new (std::nothrow)
        Objects::SBox3({0.0, 0.0, 0.0}, {0.0, double(mFullText->GetMaximumHeightOfTextRuns()), 0.0});
    if (!box)
        return nullptr;
    box->TransformAndRebox(mFullText->WorldMatrix());
    Graphics::TransformBoxToWorld(*box, Locale());
    Objects::SBox3* expected = nullptr;
    if (!mLODBox.compare_exchange_strong(expected, box, std::memory_order_acq_rel))
    {
        delete box;
        return expected;
    }
    return box;
}

void ATextNode::DropLODBox()
{
    delete mLODBox.exchange(nullptr, std::memory_order_acq_rel);
}

Graphics::ILODMapSchema* ATextNode::LODMapSchema()
{
    return TextSystem::LODMapSchema();
}

Objects::ListOfCurves<float>* ATextNode::OutlineCurves()
{
    if (GenerateLayout() && GenerateAbsolutePosition() && mFullText)
        return mFullText->OutlineCurves();
    return nullptr;
}

TextMetrics* ATextNode::GetTextNodeMetrics()
{
    if (!mFullText || mFullText->State() != AFullText::kLaidOut)
        Extent();
    return mFullText ? new (std::nothrow) TextMetrics(*mFullText) : nullptr;
}

void ATextNode::InvalidRealization()
{
    DeleteRealization(mLodCache);
    mLodCache = nullptr;
    SetFlags(ItemFlag::FullyRealized | ItemFlag::WorldBoxValid, false);
    DropLODBox();
}

void ATextNode::InvalidData()
{
    if (mFullText)
        mFullText->InvalidParse();
    InvalidRealization();
}

void ATextNode::InvalidStructure()
{
    if (mFullText)
        mFullText->InvalidLayout();
    InvalidRealization();
}

void ATextNode::ResetCachedRuns(std::unique_ptr<TextResolutionCache>& holder)
{
    auto fresh = std::unique_ptr<TextResolutionCache>(new (std::nothrow) TextResolutionCache());
    if (fresh)
        fresh->Entries.resize(size_t(TextGlobalSetting::GetRenderingSetting().BestQualityCacheCapacity()) + 1);
    holder = std::move(fresh);
}

void ATextNode::DeleteRealization(TextLodCache* cache)
{
    delete cache;
}

bool ATextNode::TextRealization(bool instanced, bool screenResolution, RenderableGeneratorFacade& facade)
{
    if (!TextSystem::Instance()->IsInitialized() || !GenerateLayout() || !GenerateAbsolutePosition())
        return false;
    facade.Initialize(mTextFlags);
    if (!mLodCache)
    {
        mLodCache = new (std::nothrow) TextLodCache();
        if (!mLodCache)
            return false;
    }
    if (screenResolution)
        ResetCachedRuns(mLodCache->ResolutionCache);
    if (facade.BuildLodTable(mFullText.get(), mLodCache) != 1)
        return false;
    mLodCache->Instanced = instanced ? 1 : 0;
    SetFlags(ItemFlag::FullyRealized, true);
    return true;
}

bool ATextNode::GetBaseCacheContainer(Devices::ADrawContext&, Graphics::TraversalState& state,
                                      Graphics::CacheContainer& container)
{
    AttributeCache* cache = Attributes();
    const int lod = HasLODs() ? state.GeomLOD() : 15;
    return cache && cache->GetCacheContainer(container, AttributeLODList::BaseDataID(),
                                             AttributeLODList::UnstylizedID(), lod, 1);
}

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
            if (Test(ItemFlag::IgnoreDCClipping))
                item->IgnoreDCClippingPlanes(true);
            item->ClippingPlanes(ClippingPlanes());
            AddTextRenderItem(item, lod, temporary);
        }
}

void ATextNode::RealizeNode(Devices::ADrawContext& dc, Graphics::TraversalState& state, Objects::IWorldIterator**)
{
    const bool instanced = Test(ItemFlag::SharedVertexBuffers);
    if (TestAll(ItemFlag::FullyRealized) && mLodCache && (mLodCache->Instanced != 0) != instanced)
        InvalidRealization();
    bool screenResolution = TestTextFlags(eScreenResolution) &&
                            (TestTextFlags(eLevelsOfDetail) || !TestTextFlags(eSmoothGlyphs));
    RenderableGeneratorFacade facade(dc, this);
    if (!TestAll(ItemFlag::FullyRealized))
    {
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
    if (TestTextFlags(eLevelsOfDetail))
        screenResolution = screenResolution && lod == 4;
    // Screen-resolution glyphs are not generated yet: such nodes draw their
    // ladder's regular glyphs.
    screenResolution = false;
    const uint32_t renderFlags = RenderFlags(instanced, screenResolution);
    facade.Initialize(mTextFlags);

    TextLodCache& cache = *mLodCache;
    if (!cache.BackgroundRun.Runs)
        facade.GenerateBackground(mFullText.get(), &cache.BackgroundRun, renderFlags);
    AddRunItems(cache.BackgroundRun, lod, false);

    const int count = int(cache.Ladder.size());
    if (count == 0)
        return;
    int chosen = 0;
    for (int i = count - 2; i >= 0; --i)
        if (cache.Ladder[size_t(i)]->Level < lod)
        {
            chosen = i + 1;
            break;
        }
    LodRenderableTextRun& entry = *cache.Ladder[size_t(chosen)];
    const uint32_t bit = chosen < 32 ? (1u << chosen) : 0u;
    if (!(cache.GeneratedLevels & bit))
    {
        LodRenderableTextRun* shapeTarget = cache.ShapeFontRun.Runs ? nullptr : &cache.ShapeFontRun;
        if (facade.GenerateRenderable(mFullText.get(), uint32_t(chosen), renderFlags, 1.0f, &entry, shapeTarget) !=
            1)
            return;
        cache.GeneratedLevels |= bit;
    }
    AddRunItems(entry, lod, screenResolution);
    AddRunItems(cache.ShapeFontRun, lod, false);

    Objects::AutoPtr<TextNodeAttribute> attribute(new (std::nothrow) TextNodeAttribute(this));
    if (attribute.Get())
        if (AttributeCache* attributes = Attributes())
            attributes->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), attribute.Get(),
                                 lod, false, 1);
}

} // namespace Vyx::Text
