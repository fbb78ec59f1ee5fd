#pragma once

#include "core/nodes/PointSymbolNode.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Graphics
{
// A render node that draws one point symbol: a coloured quad whose four
// vertices all sit at the symbol position (format 0x101). Drawn with a
// symbol-set effect instance whose texture has an atlas, the corner offsets
// of +-0.5 travel in texture set 0 for the effect to place and the corners
// of the symbol's atlas chart in texture set 1 (format 0x30101). Never
// consolidated. A copy gets its own render item (sharing geometry and
// effect), so that moving or restyling one node leaves its copies alone.
class VYX_GRAPHICS_API SymbolNode : public APointSymbolNode, public Objects::NetObjectCountImpl<SymbolNode>
{
public:
    explicit SymbolNode(const Devices::ASymbol& symbol);
    SymbolNode(const SymbolNode& other);
    SymbolNode& operator=(const SymbolNode& other);

    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"SymbolNode");
        return id;
    }
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // Assigns the symbol; the geometry is made again.
    void Symbol(const Devices::ASymbol& symbol);
    Devices::ASymbol Symbol() const { return mSymbol; }
    // The item's effect instance; the geometry stays.
    void EffectInst(Devices::EffectInstance* effect);
    Devices::EffectInstance* EffectInst() const { return mItem ? mItem->EffectInst() : nullptr; }
    Devices::RenderItem* Item() const { return mItem.Get(); }
    // The geometry, made when missing.
    Devices::IRenderGeom* RenderGeometry(Devices::ADrawContext& context);
    // Visibility per viewport 0 to 31 (others: nothing set, false answered).
    void IsVisible(bool on, int viewport) override;
    bool IsVisible(int viewport) const override;
    // The item, its geometry made when missing.
    Devices::RenderItem* RealizedItem(Devices::ADrawContext& context) override;
    // Bit i set: the node shows in viewport i.
    uint32_t VisibilityMask() const { return mVisible; }

    // Levels 2 and 4 (faces, edges) miss; the object level gives an item
    // hit, vertex levels a vertex hit, at the symbol position; another level
    // reports "Invalid Selection Type" and misses.
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    IChangePacket* NewChangePacket() override;
    void WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy) override;
    void WorldMatrix(Objects::SharedMatrix* matrix, bool flag) override;
    Objects::SharedMatrix* WorldMatrix() override;
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it) override;
    int VertexCountOfLOD(int) override { return 4; }
    const Objects::SBox3* LODBox() override { return nullptr; }
    ILODMapSchema* LODMapSchema() override { return nullptr; }

    // The indices every symbol node of a device shares, by name:
    // "SymbolIndicesCCW" (0 1 2 0 2 3) while front faces are clockwise,
    // "SymbolIndicesCW" (0 2 1 0 3 2) otherwise.
    static Objects::UString* IndexBufferName(bool frontIsCounterClockwise);

    // Vertex format of a symbol drawn from an atlas: position, colour and
    // two texture-coordinate sets.
    static constexpr uint32_t kTexturedFormat = 0x30101;

protected:
    ~SymbolNode() override;
    void RealizeGeometry(Devices::ADrawContext& context);
    // Whether the item's effect is a symbol-set instance whose texture has
    // an atlas; then `chart` is the symbol's chart (umin, vmin, umax, vmax)
    // in it, zero for an index without a chart.
    bool AtlasChart(Devices::ADrawContext& context, vec4<float>& chart) const;

private:
    Objects::AutoPtr<Devices::RenderItem> mItem;
    Devices::ASymbol mSymbol;
    uint32_t mVisible = 0xFFFFFFFFu;

    VYX_NET_OBJECT_COUNT(SymbolNode);
};
} // namespace Vyx::Graphics
