#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/strings/KString.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class EffectInstance;
class IRenderEffect;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class CacheContainer;
}

namespace Vyx::Objects
{
template <class T> class ListOfCurves;
}

namespace Vyx::Text
{
class AFullText;
class ATextNode;
class RenderableGeneratorFacade;
class TextMetrics;
struct TextStyle;
struct LodRenderableTextRun;
struct TextLodCache;
struct TextResolutionCache;

// The host callback through which a text node supplies the effect instance of
// its items: the node, the effect the generator would use, the instance name
// the generator would cache, the device and the slot for the instance. True
// when it supplied one.
using AcquireTextEffectInstanceCB = bool (*)(ATextNode* node, Devices::IRenderEffect* effect,
                                             const Objects::KString* key, Devices::AVirtualDevice* device,
                                             Objects::AutoPtr<Devices::EffectInstance>* instance);

// The abstract text node: a render node owning one full text, laid out on
// first need and realized per level of detail through the renderable
// generators. Its items are kept in the node's ladder (generated once per
// level) and stored in its realized-data cache under "BaseData" /
// "Unstylized" beside one TextNodeAttribute.
class VYX_GRAPHICS_API ATextNode : public Graphics::ARenderNode, public Objects::NetObjectCountImpl<ATextNode>
{
    VYX_NET_OBJECT_COUNT(ATextNode);

public:
    // Text flags.
    enum ETextFlags : uint32_t
    {
        eFixedSize = 0x1,
        eSmoothGlyphs = 0x2,
        eLevelsOfDetail = 0x4,
        eRenderFlag40 = 0x8,
        eRenderFlag20 = 0x10,
        eRenderFlag10 = 0x20,
        eScreenResolution = 0x40,
        eUseDrawOrderZ = 0x80,
        eGeometryText = 0x100,
        eKerning = 0x200,
        eEqualDistribution = 0x400,
        eMarkRuns = 0x20000,
        eOnBaseline = 0x40000,
    };
    // Render flags handed to the generators at each realization.
    enum ERenderFlags : uint32_t
    {
        eRenderInstanced = 0x2,
        eRenderDrawOrderZ = 0x4,
        eRenderFixedSize = 0x8,
        eRenderTwelveVertices = 0x10,
        eRenderFromFlag10 = 0x20,
        eRenderFromFlag8 = 0x40,
        eRenderScreenResolution = 0x80,
        eRenderNotScreenAligned = 0x100,
    };

    VYX_CLASS_IDENTITY(ATextNode, u"ATextNode", ARenderNode)

    AcquireTextEffectInstanceCB EffectInstanceCallback() const { return mEffectInstanceCallback; }
    void EffectInstanceCallback(AcquireTextEffectInstanceCB callback) { mEffectInstanceCallback = callback; }
    // The node's "TextEffectInstance" attachment: set, replaced, or removed by null.
    void TextEffectInstance(Devices::EffectInstance* instance);
    Devices::EffectInstance* TextEffectInstance() const;
    static Objects::UString* TextEffectInstanceID();
    Graphics::IChangePacket* NewChangePacket() override;

    // The node's full text (owned), null until the first content call or layout.
    AFullText* FullText() const { return mFullText.get(); }

    // Content and style; each creates the full text first when there is none.
    void TextData(const wchar* text);
    void TextData(const wchar* text, unsigned count);
    const wchar* TextData();
    void DefaultTextStyle(const TextStyle& style);
    TextStyle DefaultTextStyle();
    // Takes ownership of `fullText` (an AFullText), replacing the held one.
    void InternalRepresentation(void* fullText);
    AFullText* CopyInternalRepresentation();

    bool TestTextFlags(uint32_t mask) const { return (mTextFlags & mask) != 0; }
    void SetTextFlags(uint32_t mask, bool on);
    bool UseDrawOrderZ() const { return TestTextFlags(eUseDrawOrderZ); }
    void UseDrawOrderZ(bool on) { SetTextFlags(eUseDrawOrderZ, on); }

    // Geometry.
    void WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy) override;
    void WorldMatrix(Objects::SharedMatrix* matrix, bool flag) override;
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    Objects::SBox3 WorldBox() override;
    void WorldBox(Objects::SBox3& box) override;
    using ARenderNode::WorldBox;
    const Objects::SBox3* LODBox() override;
    Graphics::ILODMapSchema* LODMapSchema() override;
    // The text is hit as a whole (selection level 1 only) on the quad of its
    // extent: window mode (1) wants the quad wholly in the region, outline
    // and crossing modes (2, 3) want it to meet the region.
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& context,
                                             Graphics::TraversalState& state,
                                             Devices::IIntersectionList* hits) override;
    void RealizeNode(Devices::ADrawContext& dc, Graphics::TraversalState& state,
                     Objects::IWorldIterator** it) override;

    virtual void Extent(const Objects::_Box2& box);
    // The laid-out extent, or the empty box when the text cannot be laid out.
    virtual Objects::_Box2 Extent();
    virtual Objects::ListOfCurves<float>* OutlineCurves();
    // A new metrics object over the laid-out text (the caller deletes it);
    // null when the node has no full text.
    virtual TextMetrics* GetTextNodeMetrics();
    virtual void InvalidRealization();
    virtual void InvalidData();
    virtual void InvalidStructure();
    virtual bool TextRealization(bool instanced, bool screenResolution, RenderableGeneratorFacade& facade);
    virtual bool GetBaseCacheContainer(Devices::ADrawContext& dc, Graphics::TraversalState& state,
                                       Graphics::CacheContainer& container);

    // The node's realization (null while invalid).
    TextLodCache* LodCache() const { return mLodCache; }
    // Puts a fresh screen-resolution cache into `holder` (capacity + 1 entries,
    // all unset), destroying the previous one.
    static void ResetCachedRuns(std::unique_ptr<TextResolutionCache>& holder);
    // Frees a realization and everything it holds.
    static void DeleteRealization(TextLodCache* cache);

protected:
    ATextNode();
    ~ATextNode() override;

    virtual void GenerateInternalRepresentation() = 0;
    virtual bool GenerateLayout() = 0;
    virtual bool GenerateAbsolutePosition() = 0;

    // Creates the full text when there is none; false when that failed.
    bool EnsureFullText();
    void ReplaceFullText(AFullText* text);
    uint32_t RenderFlags(bool instanced, bool screenResolution) const;
    void AddTextRenderItem(Devices::IRenderItem* item, int lod, bool temporary);
    void AddRunItems(const LodRenderableTextRun& runs, int lod, bool temporary);
    void DropLODBox();

    // Screen-resolution glyphs. The node's size in pixels of one text unit
    // up, from two projected points (2^24 when either has no depth); sets
    // render flag 0x100 when the text is not screen aligned.
    float ProjectedPixelSize(Devices::ADrawContext& dc, Graphics::TraversalState& state,
                             uint32_t& renderFlags) const;
    // Puts glyphs for `pixel` into ladder entry `chosen`: a cached entry of the
    // same rounded glyph height, rescaled to this size, or new glyphs in the
    // least recently used entry. The generator's status (1 done).
    int ScreenResolutionRun(Devices::ADrawContext& dc, RenderableGeneratorFacade& facade, int chosen,
                            uint32_t renderFlags, float pixel);
    // Moves the ladder entry's items back into the current cache entry and
    // those of `cacheIndex` into the ladder entry.
    static void SwapInCachedRun(TextLodCache& cache, int ladderIndex, int cacheIndex);
    // Scales every glyph quad of the runs' text items about its glyph origin.
    static void RescaleGlyphQuads(LodRenderableTextRun& runs, float factor, int verticesPerGlyph);
    // Gives a text item the point-sampled ("_PSamp") or linear twin of its
    // instance, found in or added to the device's instance cache.
    static void SetGlyphSampling(Devices::AVirtualDevice* device, Devices::IRenderItem& item, bool pointSampled);

private:
    uint32_t mTextFlags = 0;
    std::unique_ptr<AFullText> mFullText;
    TextLodCache* mLodCache = nullptr;
    AcquireTextEffectInstanceCB mEffectInstanceCallback = nullptr;
    std::atomic<Objects::SBox3*> mLODBox{nullptr};
    Objects::SBox3 mWorldBox;
};

} // namespace Vyx::Text
