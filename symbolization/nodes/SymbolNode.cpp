/*
 * Draws one symbol as a two-triangle quad whose corners all sit at the symbol's position, and
 * handles its bounds, picking and queued changes. The quad is built on demand: realizing the node
 * or asking for its item or geometry builds the mesh once, and the GeometryRealized flag then
 * skips the work until a setter or a change packet clears it. One render item holds the mesh,
 * effect, world matrix and clipping planes, so it is the state that the drawing, matrix and effect
 * code share. The change packet gathers a new symbol or effect, merges with later packets, and
 * applies the result through the node's own setters.
 */
#include "symbolization/nodes/SymbolNode.h"

#include <algorithm>

#include "core/CoreTypes.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Atlas.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/model/ObjModel.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/points/PointSupport.h"
#include "symbolization/nodes/SymbolChangePacket.h"

namespace Vyx::Graphics
{
SymbolNode::SymbolNode(const Devices::ASymbol& symbol) : mItem(new Devices::RenderItem()), mSymbol(symbol)
{
    SetFlags(ItemFlag::AlreadyConsolidated, true);
}

namespace
{
// A copy of the item (geometry and effect referenced, matrix and planes its
// own from here on), so that changing one node leaves its copies alone.
Devices::RenderItem* CopyOf(Devices::RenderItem* item)
{
    // A null source still yields an empty item, so a copied node has an item of its own to take an
    // effect, matrix or mesh.
    auto* copy = new Devices::RenderItem();
    if (item)
        copy->Copy(*item);
    return copy;
}
} // namespace

SymbolNode::SymbolNode(const SymbolNode& other)
    : APointSymbolNode(other), NetObjectCountImpl<SymbolNode>(other), mItem(CopyOf(other.mItem.Get())),
      mSymbol(other.mSymbol), mVisible(other.mVisible)
{
}

// Assignment replaces the render item rather than overwriting it, so a pointer obtained earlier
// from RealizedItem no longer refers to this node's item.
SymbolNode& SymbolNode::operator=(const SymbolNode& other)
{
    if (this == &other)
        return *this;
    APointSymbolNode::operator=(other);
    mItem = CopyOf(other.mItem.Get());
    mSymbol = other.mSymbol;
    mVisible = other.mVisible;
    return *this;
}

SymbolNode::~SymbolNode() = default;

// The ids are compared as pointers, which relies on interned strings. Each cast goes to the exact
// type asked for before it becomes void*, because the caller casts back to that type and a base
// subobject may lie at another address.
void* SymbolNode::GetInterface(Objects::UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id == InterfaceID())
        return this;
    if (id == APointSymbolNode::InterfaceID())
        return static_cast<APointSymbolNode*>(this);
    return ARenderNode::GetInterface(id);
}

Objects::UString* SymbolNode::ClassName()
{
    return InterfaceID();
}

void SymbolNode::Symbol(const Devices::ASymbol& symbol)
{
    mSymbol = symbol;
    // The position, colour and chart are baked into the vertices and the box follows the position,
    // so both have to be made again after a change of symbol.
    SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
}

void SymbolNode::EffectInst(Devices::EffectInstance* effect)
{
    if (mItem)
        mItem->EffectInst(effect);
}

void SymbolNode::IsVisible(bool on, int viewport)
{
    // The mask has 32 bits, and shifting by a negative count or by 32 and more is undefined, so
    // such viewports are ignored here and read as not visible by the getter. Viewport 3, for
    // example, uses bit value 8.
    if (viewport < 0 || viewport >= 32)
        return;
    const uint32_t bit = 1u << viewport;
    mVisible = on ? (mVisible | bit) : (mVisible & ~bit);
}

bool SymbolNode::IsVisible(int viewport) const
{
    return viewport >= 0 && viewport < 32 && (mVisible & (1u << viewport)) != 0;
}

// Follows the chain from effect to symbol set, texture, render texture and atlas, and stops at the
// first link that is missing. The result tells whether there is an atlas, not whether the symbol
// has a chart in it: it selects the vertex format in RealizeGeometry.
bool SymbolNode::AtlasChart(Devices::ADrawContext& context, vec4<float>& chart) const
{
    chart = {0.0f, 0.0f, 0.0f, 0.0f};
    Devices::EffectInstance* effect = mItem ? mItem->EffectInst() : nullptr;
    (void)context;
    auto* symbols = effect ? static_cast<Devices::SymbolSetEffectInstance*>(
                                 effect->GetInterface(Devices::SymbolSetEffectInstance::InterfaceID()))
                           : nullptr;
    Devices::TextureInstance* texture = symbols ? symbols->Texture() : nullptr;
    Devices::ARenderTexture* raster = texture ? texture->TheTexture() : nullptr;
    auto* render = raster ? static_cast<Devices::ARenderTexture*>(
                                raster->GetInterface(Devices::ARenderTexture::InterfaceID()))
                          : nullptr;
    Devices::AAtlas* atlas = render ? render->Atlas() : nullptr;
    if (!atlas)
        return false;
    // A symbol without a chart of its own draws nothing of the atlas.
    const int index = mSymbol.ID();
    // With 10 charts, IDs 0 to 9 are looked up. ID -1 or 10 leaves the chart at zero, so all four
    // corners get texture coordinate (0, 0) while the textured format is still used.
    if (index >= 0 && index < atlas->ChartCount())
        chart = (*atlas)[index].UV(atlas->Size());
    return true;
}

// The winding is part of the cache key, so buffers for both orders can exist side by side and a
// node never picks up one with the wrong facing.
Objects::UString* SymbolNode::IndexBufferName(bool frontIsCounterClockwise)
{
    static Objects::UString* const cw = Objects::Intern(u"SymbolIndicesCW");
    static Objects::UString* const ccw = Objects::Intern(u"SymbolIndicesCCW");
    return frontIsCounterClockwise ? cw : ccw;
}

void SymbolNode::RealizeGeometry(Devices::ADrawContext& context)
{
    if (Test(ItemFlag::GeometryRealized) || !mItem)
        return;
    Devices::AVirtualDevice* device = context.VirtualDevice();
    // Position and colour; drawn from a symbol set's atlas, also the
    // corners' offsets (texture set 0) and the corners of the symbol's
    // chart (texture set 1), for the symbol-set effect.
    vec4<float> chart;
    const bool textured = AtlasChart(context, chart);
    Devices::AVertexFormat* format = Devices::FormatCache::Acquire(
        textured ? kTexturedFormat : Devices::eVFPosition | Devices::eVFColor);
    Devices::VertexBufferBuilder vertices(4, format);
    const vec3<float>& p = mSymbol.Position();
    const vec4<float>& c = mSymbol.Color();
    // Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 128 and 1.0 gives 255. Without the
    // clamp, a value outside the range would spill into the neighbouring channels when packed.
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // Alpha goes in the top byte, then red, green and blue, so opaque red (x = 1, y = 0, z = 0, w
    // = 1) becomes 0xFFFF0000.
    const uint32_t argb = byte(c.w) << 24 | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
    // Corner order is upper left, upper right, lower right, lower left, with y up. The uv table
    // and the index triangles below depend on this order, so the three must change together.
    const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    // (umin, vmin), (umax, vmin), (umax, vmax), (umin, vmax).
    const float uv[4][2] = {{chart.x, chart.y}, {chart.z, chart.y}, {chart.z, chart.w}, {chart.x, chart.w}};
    for (int i = 0; i < 4; ++i)
    {
        // All four vertices get the same position; in the textured case the corner offsets in set
        // 0 are what tells them apart.
        const int v = vertices.AddPosition(p.x, p.y, p.z);
        vertices.SetColor(v, argb);
        if (textured)
        {
            vertices.SetTexCoord(v, 0, corners[i][0], corners[i][1]);
            vertices.SetTexCoord(v, 1, uv[i][0], uv[i][1]);
        }
    }
    // The index buffer every symbol node of the device shares.
    const bool frontCCW = Objects::ObjModel::mFrontIsCCW;
    Objects::UString* name = IndexBufferName(frontCCW);
    // Without a device there is no cache to search, and an index buffer is then built for this
    // node alone.
    Devices::BufferCache* buffers = device ? &device->Caches().Buffers() : nullptr;
    Objects::AutoPtr<Devices::AIndexBuffer> indices;
    if (buffers)
        if (Objects::ARefCounted* held = buffers->Acquire(name))
            indices = static_cast<Devices::AIndexBuffer*>(held->GetInterface(Devices::AIndexBuffer::InterfaceID()));
    if (!indices)
    {
        Devices::IndexBufferBuilder builder(6, false);
        if (frontCCW)
        {
            // Seen with y up, corners 0, 2, 1 run counter-clockwise and 0, 1, 2 clockwise. Both
            // branches split the quad along the diagonal from 0 to 2.
            builder.AddTriangle(0, 2, 1);
            builder.AddTriangle(0, 3, 2);
        }
        else
        {
            builder.AddTriangle(0, 1, 2);
            builder.AddTriangle(0, 2, 3);
        }
        indices = builder.ToIndexBuffer(device, true);
        if (indices && buffers)
            buffers->Add(name, indices.Get());
    }
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device));
    // Leaves the realized flag clear, so the next request tries again.
    if (!vb || !indices)
        return;
    Objects::AutoPtr<Devices::SimpleMesh> mesh(
        new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), indices.Get()));
    mItem->RenderGeometry(mesh.Get());
    SetFlags(ItemFlag::GeometryRealized, true);
}

// The item stays the node's own, and it is returned even when no mesh could be built, so its
// geometry may be null.
Devices::RenderItem* SymbolNode::RealizedItem(Devices::ADrawContext& context)
{
    RealizeGeometry(context);
    return mItem.Get();
}

Devices::IRenderGeom* SymbolNode::RenderGeometry(Devices::ADrawContext& context)
{
    RealizeGeometry(context);
    return mItem ? mItem->RenderGeometry() : nullptr;
}

void SymbolNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator**)
{
    RealizeGeometry(dc);
    if (!mItem)
        return;
    if (Test(ItemFlag::IgnoreDCClipping))
        mItem->IgnoreDCClippingPlanes(true);
    // The planes are set again on every pass, before the item joins the list, so a change of the
    // node's planes needs no new geometry.
    mItem->ClippingPlanes(ClippingPlanes());
    state.RenderItems().Add(mItem.Get());
}

Objects::SBox3 SymbolNode::WorldBox()
{
    Objects::SBox3 box;
    vec3<float> p = mSymbol.Position();
    if (Objects::SharedMatrix* m = WorldMatrix())
    {
        const Objects::ADevMatrix& w = m->Matrix();
        // Row-vector convention: the point multiplies from the left and the translation lies in
        // row 3. With no rotation and w(3, 0) = 10, x = 1 becomes 11.
        p = {p.x * w(0, 0) + p.y * w(1, 0) + p.z * w(2, 0) + w(3, 0),
             p.x * w(0, 1) + p.y * w(1, 1) + p.z * w(2, 1) + w(3, 1),
             p.x * w(0, 2) + p.y * w(1, 2) + p.z * w(2, 2) + w(3, 2)};
    }
    box.IncludePoint(p);
    box.mRadius = -1.0;
    TransformBoxToWorld(box, Locale());
    return box;
}

// Picks the symbol by its position alone, as a single vertex, so the drawn extent of the quad
// plays no part in the test.
Devices::ENodeSelectionResult SymbolNode::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                                     TraversalState& ts, Devices::IIntersectionList* hits)
{
    Devices::NodeState* ns = ts.SelectionState();
    if (!ns || !hits)
        return Devices::eSelectionMiss;
    const Devices::ESelectionLevel level = ns->SelectionLevel();
    // A single point has no faces or edges to report, so these levels miss before any work is
    // done.
    if (level == Devices::eLevelFace || level == Devices::eLevelEdge)
        return Devices::eSelectionMiss;
    float limit = SelectionSupport::DepthLimit(sc, dc, hits);
    const vec3<double> o = GeometryOrigin();
    const vec3<float>& p = mSymbol.Position();
    // The origin is subtracted in double and only the difference is narrowed, which keeps small
    // offsets exact far from zero: 1000000.5 less an origin of 1000000 gives 0.5.
    vec3<float> q{float(double(p.x) - o.x), float(double(p.y) - o.y), float(double(p.z) - o.z)};
    // When culling has already found the node inside, the region test is skipped and the depth
    // limit from above is recorded as the distance.
    if (!(ts.CullingState() & CullState::Inside))
    {
        Devices::ISelectionRegion* region = dc.SelectionRegion();
        int index = -1;
        const Objects::ADevMatrix world = PointSupport::WorldDeviceMatrix(ts);
        if (!region || !region->TestVerticesIn(1, 3, &q.x, world, ts.WorldLocale(), sc, *ns, limit, index))
            return Devices::eSelectionMiss;
    }
    Devices::IIntersection* record = nullptr;
    if (level == Devices::eLevelObject)
        record = hits->NewItemIntersection();
    else if (level == Devices::eLevelVertex || level == Devices::eLevelByPrimitive)
        record = hits->NewVertexIntersection();
    else
    {
        PointSupport::ReportInvalidSelectionType();
        return Devices::eSelectionMiss;
    }
    if (!record)
        return Devices::eSelectionMiss;
    // Keeps the record alive through the calls below, including the callback that follows its
    // hand-over to the list.
    Objects::AutoPtr<Devices::IIntersection> hold(record);
    record->HitNode(static_cast<Objects::ARefCounted*>(this));
    record->HitPath(ns->Path());
    record->WorldMatrix(ns->WorldMatrix());
    record->Distance(limit);
    record->Index(0);
    record->IntersectionPoint(PointSupport::CarryHitPoint(dc, sc, ts, q));
    hits->Add(record);
    // Comes last, so that the callback sees a record that is completely filled in and already
    // listed.
    record->CheckOnHitCB(sc, *ns);
    return Devices::eSelectionHit;
}

IChangePacket* SymbolNode::NewChangePacket()
{
    return new SymbolChangePacket(this);
}

void SymbolNode::WorldMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy)
{
    Objects::SharedMatrix* combined = CombineOriginAndWorld(matrix, strategy);
    if (mItem)
        mItem->WorldMatrix(combined);
    else
        DiscardShared(combined);
}

void SymbolNode::WorldMatrix(Objects::SharedMatrix* matrix, bool)
{
    // The same matrix is still processed while a locale is set, because the locale has to be
    // cleared below for the matrix to stand on its own.
    if (!mItem || (mItem->WorldMatrix() == matrix && !Locale()))
        return;
    mItem->WorldMatrix(matrix);
    Locale(nullptr);
}

Objects::SharedMatrix* SymbolNode::WorldMatrix()
{
    return mItem ? mItem->WorldMatrix() : nullptr;
}

SymbolChangePacket::SymbolChangePacket(SymbolNode* node) : ChangePacket(node) {}

bool SymbolChangePacket::UpdateNode()
{
    // The base changes are applied first, so they have already taken effect even when the node
    // turns out not to be a symbol node and false is returned.
    const bool result = ChangePacket::UpdateNode();
    ARenderNode* node = Node();
    auto* symbol = node ? static_cast<SymbolNode*>(node->GetInterface(SymbolNode::InterfaceID())) : nullptr;
    if (!symbol)
        return false;
    if (ChangeType() & kNewSymbol)
        symbol->Symbol(mSymbol);
    if (ChangeType() & kNewEffect)
    {
        if (mEffect)
            symbol->EffectInst(mEffect.Get());
        else
            symbol->SetFlags(ItemFlag::GeometryRealized, false);
    }
    return result;
}

// The later packet wins for each change it flags, and what it does not flag keeps this packet's
// value. If this one holds symbol A and effect E, and the later one only symbol B, the result is B
// with E.
IChangePacket& SymbolChangePacket::MergeChanges(IChangePacket& later)
{
    ChangePacket::MergeChanges(later);
    auto* other = static_cast<SymbolChangePacket*>(later.GetInterface(SymbolChangePacket::InterfaceID()));
    if (!other)
        return *this;
    if (other->ChangeType() & kNewSymbol)
    {
        mSymbol = other->mSymbol;
        ChangeType(ChangeType() | kNewSymbol);
    }
    if (other->ChangeType() & kNewEffect)
    {
        // A null effect is carried over together with its flag, since UpdateNode reads that pair
        // as a request to rebuild the geometry.
        mEffect = other->mEffect.Get();
        ChangeType(ChangeType() | kNewEffect);
    }
    return *this;
}
} // namespace Vyx::Graphics
