/*
 * Draws the visited nodes in colours that encode numbers, so that a colour read back leads to a
 * record of the item, instance or primitive drawn. BeginPass fetches the stage's pointers and
 * prepares the selection effect, raster state and text quad; Visit gives the items their id ranges
 * and chooses a way to draw them; EndPass undoes the set-up. Numbering goes on from the last
 * record's end id, so the grid must be filled in drawing order. A second pass appends no records
 * and counts in the same order instead.
 */
#include "picking/hardware/HWPickAgent.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "picking/hardware/HWPickBuffer.h"
#include "picking/hardware/HWSelectionEffect.h"
#include "picking/hardware/HWSelectionEffectInstance.h"
#include "picking/hardware/HWSelectionRecordGrid.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "text/nodes/ATextNode.h"
#include "text/styles/TextStyle.h"

namespace Vyx
{
namespace Graphics
{
using namespace Devices;

namespace
{
// Ids are drawn as three-part colours, and the default is the largest 24-bit number. The limit is
// shared by the agents, so it is atomic in case one thread sets it while another picks.
std::atomic<int> gIdLimit{0xFFFFFF};

Objects::UString* GLCoreName()
{
    static Objects::UString* const name = Objects::Intern(u"VirtualDeviceGLCore");
    return name;
}
Objects::UString* Dx9Name()
{
    static Objects::UString* const name = Objects::Intern(u"VirtualDeviceDx9");
    return name;
}
Objects::UString* InstanceMatrixFieldName()
{
    static Objects::UString* const name = Objects::Intern(u"ZZZZinstancePosMtx0");
    return name;
}
Objects::UString* SymbolSetID()
{
    static Objects::UString* const name = Objects::Intern(u"ASymbolSet");
    return name;
}

bool IsPointKind(int t)
{
    return t == Objects::EPRIMITIVE_POINTLIST || t == Objects::EPRIMITIVE_POINTSPRITE;
}
bool IsLineKind(int t)
{
    return t == Objects::EPRIMITIVE_LINELIST || t == Objects::EPRIMITIVE_LINESTRIP;
}
bool IsTriangleKind(int t)
{
    return t == Objects::EPRIMITIVE_TRIANGLELIST || t == Objects::EPRIMITIVE_TRIANGLESTRIP;
}

// Clears the other three levels as well, so that exactly one level flag is on, whatever `s` held
// before.
void ObjectLevelOnly(HWSelectionState& s)
{
    s.ObjectLevelSelection(true);
    s.FaceLevelSelection(false);
    s.EdgeLevelSelection(false);
    s.VertexLevelSelection(false);
}

AParameter* AddInput(AParameterSet& set, Objects::UString* name, int type)
{
    auto* p = new (std::nothrow) AParameter(name, type, 0, 0);
    if (p && !set.Add(p))
    {
        p->Delete();
        return nullptr;
    }
    return p;
}

// The input holds a bare void pointer, so `T` must be the type it was set with; nothing can check
// it here. A missing input gives null.
template <class T> T* PointerInput(AParameterSet& set, Objects::UString* name)
{
    AParameter* p = set[name];
    return p ? static_cast<T*>(p->AsPointer()) : nullptr;
}

// A copy of a mesh's primitives without indices in which every vertex carries
// its primitive's index in its first texture coordinate (devices whose pixel
// stage has no primitive index); null when the buffers cannot be read.
AVertexBuffer* PrimitiveIndexedCopy(SimpleMesh& mesh, AVirtualDevice* device)
{
    AVertexBuffer* vertices = mesh.VertexBuffer();
    if (!vertices || !vertices->VertexFormat())
        return nullptr;
    const int position = vertices->VertexFormat()->PositionElement();
    if (position < 0)
        return nullptr;
    const int t = mesh.PrimitiveType();
    // Vertices per primitive in a list: vertex 7 of a triangle list belongs to primitive 7 / 3 =
    // 2. For points and strips it stays 1, so vertex v carries v.
    int perPrimitive = 1;
    if (t == Objects::EPRIMITIVE_LINELIST)
        perPrimitive = 2;
    else if (t == Objects::EPRIMITIVE_TRIANGLELIST)
        perPrimitive = 3;
    else if (!(t == Objects::EPRIMITIVE_POINTLIST || t == Objects::EPRIMITIVE_LINESTRIP ||
               t == Objects::EPRIMITIVE_TRIANGLESTRIP))
        Sys::Error(u"Invalid primitive type");
    const AVertexFormat* format = vertices->VertexFormat();
    const int stride = format->Stride(0) * 4;
    const int offset = format->Field(position).offset * 4;
    const uint8_t* data = vertices->StreamData(0);
    if (!data || stride <= 0)
        return nullptr;
    AIndexBuffer* indices = mesh.IndexBuffer();
    // With indices the copy has one vertex per index, so a vertex shared by two primitives of a
    // list is written twice, each time with its own primitive's number.
    const int count = indices ? indices->ElementCount() : vertices->VertexCount();
    std::vector<float> out;
    try
    {
        out.reserve(static_cast<size_t>(count) * 5);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    for (int v = 0; v < count; ++v)
    {
        const uint32_t index = indices ? indices->Index(v) : static_cast<uint32_t>(v);
        // An index beyond the vertices would read past the stream, so the whole copy is given up.
        if (index >= static_cast<uint32_t>(vertices->VertexCount()))
            return nullptr;
        float p[3];
        std::memcpy(p, data + static_cast<size_t>(index) * static_cast<size_t>(stride) + offset, sizeof p);
        // Five floats per vertex, three of position and two of texture coordinate, matching the
        // format acquired below and the reserve above. A float holds whole numbers exactly up to
        // 16,777,216, so the primitive's index survives the conversion up to there.
        out.insert(out.end(), {p[0], p[1], p[2], static_cast<float>(v / perPrimitive), 0.0f});
    }
    AVertexFormat* copyFormat = FormatCache::Acquire(eVFPosition | eVFTexCoord0);
    return new (std::nothrow) AVertexBuffer(copyFormat, count, out.data(), 0, 3, 2, device);
}

// A copy of an instance buffer whose instances carry their index after their
// 32 bytes of scale and offset or 64 bytes of matrix rows.
BaseInstanceBuffer* InstanceIndexedCopy(BaseInstanceBuffer& instances, bool simple, AVirtualDevice* device)
{
    AVertexBuffer* buffer = instances.Buffer();
    const AVertexFormat* format = instances.VertexFormat();
    if (!buffer || !format || !buffer->StreamData(0))
        return nullptr;
    // An output row is these bytes plus one float, so 36 or 68 bytes; a source row shorter than
    // the bytes to keep cannot be copied.
    const int bytes = simple ? 32 : 64;
    const int stride = format->Stride(0) * 4;
    if (stride < bytes)
        return nullptr;
    const int n = buffer->VertexCount();
    std::vector<uint8_t> out;
    try
    {
        out.resize(static_cast<size_t>(n) * static_cast<size_t>(bytes + 4));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    for (int i = 0; i < n; ++i)
    {
        uint8_t* to = out.data() + static_cast<size_t>(i) * static_cast<size_t>(bytes + 4);
        // Source rows may be longer than the bytes kept, so reading steps by `stride` and writing
        // by `bytes + 4`.
        std::memcpy(to, buffer->StreamData(0) + static_cast<size_t>(i) * static_cast<size_t>(stride),
                    static_cast<size_t>(bytes));
        const float index = static_cast<float>(i);
        std::memcpy(to + bytes, &index, sizeof index);
    }
    AVertexFormat rows;
    int words = 0, lastTexcoord = -1;
    // Keeps the fields that lie wholly inside the copied bytes and notes the highest texture
    // coordinate among them. With 0 to 3 in use the index becomes texture coordinate 4; with none,
    // 0.
    for (const VertexField& f : format->Fields())
        if (f.stream == 0 && f.offset >= 0 && f.offset * 4 + f.SizeInMemory() <= bytes)
        {
            rows.AddField(f);
            words += f.SizeInWords();
            if ((f.usage & 0xFF) == eUsageTexCoord && f.usageIndex > lastTexcoord)
                lastTexcoord = f.usageIndex;
        }
    (void)words;
    rows.AddField(VertexField(eFieldFloat1, eUsageTexCoord, bytes / 4, lastTexcoord + 1, 0));
    AVertexFormat* canonical = FormatCache::Acquire(rows);
    auto* copy = new (std::nothrow) AVertexBuffer(canonical, n, out.data(), 0, 3, 2, device);
    if (!copy)
        return nullptr;
    BaseInstanceBuffer* result = simple ? new (std::nothrow) ScaleAndOffsetInstanceBuffer(copy)
                                        : new (std::nothrow) BaseInstanceBuffer(copy);
    // The instance buffer takes over `copy` once it is made; if that fails, the copy still belongs
    // to this function.
    if (!result)
        copy->Delete();
    return result;
}
} // namespace

Objects::UString* HWPickAgent::SelectionContextName()
{
    static Objects::UString* const name = Objects::Intern(u"Selection Context");
    return name;
}
Objects::UString* HWPickAgent::RecordsName()
{
    static Objects::UString* const name = Objects::Intern(u"RenderRecords List");
    return name;
}
Objects::UString* HWPickAgent::OverflowFlagName()
{
    static Objects::UString* const name = Objects::Intern(u"PrimitiveIDs Overflow Flag");
    return name;
}
Objects::UString* HWPickAgent::SecondPassName()
{
    static Objects::UString* const name = Objects::Intern(u"Is Second Selection Pass");
    return name;
}
Objects::UString* HWPickAgent::PrimitiveLevelName()
{
    static Objects::UString* const name = Objects::Intern(u"Primitive Level Selection Flag");
    return name;
}
Objects::UString* HWPickAgent::BackgroundColorName()
{
    static Objects::UString* const name = Objects::Intern(u"BackgroundColor");
    return name;
}

int HWPickAgent::IdLimit()
{
    return gIdLimit.load();
}
void HWPickAgent::IdLimit(int limit)
{
    // Accepts 2 to 0xFFFFFF and turns other values into the default, so 0 restores it. A low limit
    // makes Visit restart its numbering early.
    gIdLimit.store(limit > 1 && limit <= 0xFFFFFF ? limit : 0xFFFFFF);
}

HWPickAgent::HWPickAgent()
{
    AParameterSet& in = Inputs();
    AddInput(in, SelectionContextName(), AParameter::ePointer);
    AddInput(in, RecordsName(), AParameter::ePointer);
    AddInput(in, OverflowFlagName(), AParameter::ePointer);
    AddInput(in, SecondPassName(), AParameter::ePointer);
    AddInput(in, PrimitiveLevelName(), AParameter::eBool);
    AddInput(in, BackgroundColorName(), AParameter::eFloat4);
}

HWPickAgent::~HWPickAgent() = default;

bool HWPickAgent::BeginPass(ADrawContext& dc, Objects::IWorld*, bool)
{
    // The pointers are read once here and used through the visits, so the inputs must be set
    // before the pass begins. Without a grid the items are still drawn, but not recorded.
    AParameterSet& in = Inputs();
    mGrid = PointerInput<HWSelectionRecordGrid>(in, RecordsName());
    mContext = PointerInput<SelectionContext>(in, SelectionContextName());
    mOverflow = PointerInput<bool>(in, OverflowFlagName());
    mSecondPass = PointerInput<bool>(in, SecondPassName());
    AParameter* primitive = in[PrimitiveLevelName()];
    mPrimitiveLevel = primitive && primitive->AsBool();
    if (AParameter* background = in[BackgroundColorName()]; background && background->IsSet())
        mBackground = background->AsFloat4();
    // The second pass reads the counter as a record's position, so it starts at 0 with the pass.
    mCounter = 0;

    AVirtualDevice* device = dc.VirtualDevice();
    // EndPass drops the instance, so a new one is made for the next pass, while the effect itself
    // is looked up in the device's cache first and built only when it is not there.
    if (!mInstance.Get() && device)
    {
        EffectCache& cache = device->Caches().Effects();
        ARenderEffect* effect = cache.Find(HWSelectionEffect::EffectName());
        if (!effect)
        {
            Objects::AutoPtr<HWSelectionEffect> made(new (std::nothrow) HWSelectionEffect(*device));
            // The effect is used only when the cache took it: `made` gives up its reference at the
            // end of the block, and the cache's hold keeps the plain pointer valid.
            if (made.Get() && cache.Add(made.Get()))
                effect = made.Get();
        }
        if (effect)
            mInstance = Objects::AutoPtr<EffectInstance>(effect->NewInstance());
    }
    mRasterSaved = false;
    if (device && device->ClassName() != GLCoreName())
    {
        mSavedRaster = device->RasterizerState();
        mRasterSaved = true;
        ARasterizerState pick = mSavedRaster;
        // Points are drawn two pixels wide on the Direct3D 9 device.
        if (device->ClassName() == Dx9Name())
            pick.pointSize = 2.0f;
        device->SetRasterizerState(pick);
    }
    {
        VertexBufferBuilder quad(FormatCache::Acquire(eVFPosition));
        quad.AddPosition(0.0f, 0.0f, 0.0f);
        quad.AddPosition(0.0f, 1.0f, 0.0f);
        quad.AddPosition(1.0f, 1.0f, 0.0f);
        quad.AddPosition(1.0f, 0.0f, 0.0f);
        // Two triangles over the unit square. Visit scales this quad to a text's extent and counts
        // two ids for it, so its size and its triangle count must stay.
        static const uint32_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
        IndexBufferBuilder indices(4, false);
        indices.AddIndices(6, kQuadIndices, 0);
        mQuad = Objects::AutoPtr<SimpleMesh>(new (std::nothrow) SimpleMesh(
            Objects::EPRIMITIVE_TRIANGLELIST, quad.ToVertexBuffer(), indices.ToIndexBuffer()));
    }
    dc.IsDrawing(true);
    return false;
}

void HWPickAgent::EndPass(ADrawContext& dc, Objects::IWorld*)
{
    if (mRasterSaved && dc.VirtualDevice())
        dc.VirtualDevice()->SetRasterizerState(mSavedRaster);
    mRasterSaved = false;
    mInstance = nullptr;
    AParameterSet& in = Inputs();
    // The stage's pointers are cleared so that a later pass cannot write through them, and the
    // primitive level falls back to off until it is asked for again.
    if (AParameter* p = in[RecordsName()])
        p->AsPointer(nullptr);
    if (AParameter* p = in[OverflowFlagName()])
        p->AsPointer(nullptr);
    if (AParameter* p = in[PrimitiveLevelName()])
        p->AsBool(false);
    mGrid = nullptr;
    mOverflow = nullptr;
    mSecondPass = nullptr;
}

EAgentControl HWPickAgent::Visit(ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    auto* own = mInstance.Get() ? static_cast<HWSelectionEffectInstance*>(
                                      mInstance->GetInterface(HWSelectionEffectInstance::InterfaceID()))
                                : nullptr;
    // Drops the values of the node before, even when this visit then stops for want of a state.
    if (own)
        own->Reset();
    if (!state || !mInstance.Get())
        return eContinue;
    HWSelectionState s;

    dc.GeometryLOD(static_cast<float>(state->GeomLOD()));
    dc.TextureLOD(static_cast<float>(state->TextureLOD()));
    dc.ShaderLOD(static_cast<float>(state->ShaderLOD()));
    state->Activate(dc);

    NodeState* record = state->SelectionState();
    const Devices::ESelectionLevel recordLevel = record ? record->SelectionLevel() : eLevelObject;
    // Both the pass and the node must ask for primitives; an object-level node gets one id per
    // item or instance even in a primitive pass.
    const bool primitiveLevel = mPrimitiveLevel && recordLevel != eLevelObject;
    const bool secondPass = mSecondPass && *mSecondPass;

    ARenderNode* node = state->RenderNode();
    // A state without a node counts as a cell: its items are drawn and recorded, but their
    // NodeInfo gets a null node, and the text and SelectionOff tests are skipped.
    const bool isCell = !node || node->SpatialCell() != nullptr;
    const bool unselectable = node && !isCell && node->Test(ItemFlag::SelectionOff);
    Objects::AutoPtr<NodeInfo> info;
    // Text set in a shape font is drawn as the box of its extent.
    Objects::ADevMatrix boxMatrix;
    bool textBox = false;
    if (node && !isCell && mQuad.Get())
        if (auto* text = static_cast<Text::ATextNode*>(node->GetInterface(Text::ATextNode::InterfaceID())))
            if (text->DefaultTextStyle().IsSHX)
            {
                // With an extent from (2, 1) to (6, 3) the quad's corner (1, 1) is scaled to (4,
                // 2) and moved to (6, 3). An extent whose minimum lies above its maximum is empty
                // and gives no box.
                const Objects::_Box2 extent = text->Extent();
                if (extent.mMin.x <= extent.mMax.x && extent.mMin.y <= extent.mMax.y)
                {
                    // The quad is scaled to the extent and moved to its
                    // corner, so that it covers the text wherever it starts.
                    // The extent lies in the node's frame: the box goes by
                    // the node's world matrix, not by an item's placement.
                    boxMatrix = Objects::ADevMatrix::Multiply(
                        Objects::ADevMatrix::Scaling(extent.mMax.x - extent.mMin.x,
                                                     extent.mMax.y - extent.mMin.y, 1.0f),
                        Objects::ADevMatrix::Translation({extent.mMin.x, extent.mMin.y, 0.0f}));
                    if (Objects::SharedMatrix* world = state->WorldMatrix())
                        boxMatrix = Objects::ADevMatrix::Multiply(boxMatrix, world->Matrix());
                    textBox = true;
                }
            }
    const Objects::ADevMatrix* box = textBox ? &boxMatrix : nullptr;

    s.ObjectLevelSelection(recordLevel == eLevelObject);
    s.FaceLevelSelection(recordLevel == eLevelFace);
    s.EdgeLevelSelection(recordLevel == eLevelEdge);
    s.VertexLevelSelection(recordLevel == eLevelVertex);
    const bool byType = recordLevel == eLevelByPrimitive;
    s.CounterClockWise(Sys::FrontIsCounterClockwise());
    AVirtualDevice* device = dc.VirtualDevice();
    const bool dx9 = device && device->ClassName() == Dx9Name();

    ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        IRenderItem* item = items[i];
        if (!item || item->Unselectable())
            continue;
        // A copy per item, so that one item's instancing or level does not leak into the next.
        HWSelectionState itemState = s;
        EffectInstance* selection = mInstance.Get();
        // An item whose effect can draw ids itself keeps it; others are drawn with the agent's
        // effect.
        if (EffectInstance* ownInstance = item->EffectInst())
            if (ownInstance->GetInterface(IHWSelectionEffectInstance::InterfaceID()))
                selection = ownInstance;
        dc.OverrideEffectInstance(selection);
        state->ActivateItem(dc, i);
        IRenderGeom* geometry = item->RenderGeometry();
        const int t = geometry ? geometry->PrimitiveType() : 0;
        Devices::ESelectionLevel level = recordLevel;
        if (byType)
        {
            // These two calls leave all four level flags off, so that the branch below turns on
            // just the one that fits.
            ObjectLevelOnly(itemState);
            itemState.ObjectLevelSelection(false);
            if (IsPointKind(t))
            {
                level = eLevelVertex;
                itemState.VertexLevelSelection(true);
            }
            else if (IsLineKind(t))
            {
                level = eLevelEdge;
                itemState.EdgeLevelSelection(true);
            }
            else if (IsTriangleKind(t))
            {
                level = eLevelFace;
                itemState.FaceLevelSelection(true);
            }
            else
                Sys::Error(u"Invalid primitive type");
        }
        if (primitiveLevel)
        {
            // An item whose primitives do not fit the level, such as triangles in an edge-level
            // node, is drawn with object-level flags. Its id range below is still counted by
            // primitives, since that rests on `primitiveLevel`.
            const bool suits = level == eLevelObject || (level == eLevelFace && IsTriangleKind(t)) ||
                               (level == eLevelEdge && IsLineKind(t)) ||
                               (level == eLevelVertex && IsPointKind(t));
            if (!suits)
                ObjectLevelOnly(itemState);
        }
        else
            ObjectLevelOnly(itemState);
        const bool symbols = geometry && geometry->GetInterface(SymbolSetID()) != nullptr;

        auto* instanced =
            geometry ? static_cast<InstancedMesh*>(geometry->GetInterface(InstancedMesh::InterfaceID()))
                     : nullptr;
        int instances = 1;
        BaseInstanceBuffer* replacedInstances = nullptr;
        if (instanced)
        {
            instances = instanced->InstanceCount();
            itemState.InstancedFlag(true);
            const AVertexFormat* format = instanced->InstanceFormat();
            const bool matrix = instanced->InstanceBuffer() &&
                                (instanced->InstanceBuffer()->GetMatrixFieldIndex() >= 0 ||
                                 (format && format->IndexOfName(InstanceMatrixFieldName()) >= 0));
            itemState.UseSimpleInstancedDraw(!matrix);
            itemState.InstancePrimitiveCount(geometry->PrimitiveCount());
            if (format)
            {
                const int field = format->IndexOfName(InstanceMatrixFieldName());
                if (field >= 0)
                    itemState.StartTexcoord(format->Field(field).usageIndex);
            }
            // Direct3D 9 shaders get no instance number from the device, so the index travels in
            // the instance data. The original buffer takes an extra reference here, which keeps it
            // alive while the mesh holds the copy.
            if (dx9 && !primitiveLevel && instanced->InstanceBuffer())
            {
                if (BaseInstanceBuffer* copy = InstanceIndexedCopy(
                        *instanced->InstanceBuffer(), itemState.UseSimpleInstancedDraw(), device))
                {
                    replacedInstances = instanced->InstanceBuffer();
                    replacedInstances->AddRef();
                    instanced->InstanceBuffer(copy);
                }
            }
        }

        // Tested before the passes are told apart: such a node takes neither a record nor a
        // counter value, so both passes number the rest alike. Drawn in the background's colour,
        // its pixels read as background.
        if (unselectable)
        {
            itemState.RenderItemPrimitiveBase(
                HWPickBuffer::ColorID({mBackground.x, mBackground.y, mBackground.z}));
            itemState.UseBackgroundColor(true);
            ObjectLevelOnly(itemState);
        }
        else if (secondPass)
        {
            // Every record of the first pass takes one value of the counter:
            // the instances of an instanced item read counter + instance index.
            itemState.RenderItemPrimitiveBase(mCounter);
            // An instanced item with 5 instances moves the counter from 7 to 12, just as the first
            // pass appends five records for it.
            mCounter += instanced ? instances : 1;
            ObjectLevelOnly(itemState);
        }
        else if (mGrid)
        {
            // Made at the first recorded item and shared by the node's records, so a node whose
            // items are all skipped makes none.
            if (!info.Get())
                info = Objects::AutoPtr<NodeInfo>(
                    new (std::nothrow) NodeInfo(isCell ? nullptr : node, state->Path(), state->WorldMatrix(),
                                                record && (record->Flags() & NodeState::kLineIndices) != 0));
            // The next free id is the last record's end, which is exclusive: after a record of 10
            // to 14 the next starts at 14.
            const int b = mGrid->Count() > 0 ? mGrid->Record(mGrid->Count() - 1).endId : 0;
            int perRecord = 1;
            if (primitiveLevel)
            {
                perRecord = geometry ? geometry->PrimitiveCount() : 0;
                // A symbol set draws one point per symbol: each symbol has an id.
                if (symbols)
                    perRecord = static_cast<ASymbolSet*>(geometry->GetInterface(SymbolSetID()))->Count();
                // The quad replaces the text's own geometry, so its two triangles are counted.
                if (textBox)
                    perRecord = 2;
            }
            const int records = instanced ? instances : 1;
            // An item whose ids would pass the limit starts the numbering again
            // before it, so that all its ids can be drawn.
            int start = b;
            // Taken in 64 bits: 100,000 primitives in 50,000 instances make 5,000,000,000, which a
            // 32-bit int cannot hold.
            const int64_t needed = primitiveLevel ? int64_t(perRecord) * records : records;
            // With the limit at 1000, an item needing 60 ids after 950 gives 1010 and starts at 0.
            // The flag tells the stage that ids now repeat, so an id alone no longer names one
            // record.
            if (int64_t(b) + needed >= IdLimit())
            {
                if (mOverflow)
                    *mOverflow = true;
                start = 0;
            }
            itemState.RenderItemPrimitiveBase(start);
            // Instances lie this many ids apart, matching the ranges recorded below.
            if (instanced)
                itemState.InstancePrimitiveCount(primitiveLevel ? perRecord : 1);
            HWSelectionRecord r;
            r.item = item;
            r.nodeInfo = info;
            r.level = level;
            for (int k = 0; k < records; ++k)
            {
                // With start 100 and 12 primitives each, instance 2 gets 124 up to but not
                // including 136; at object level it gets 102 alone.
                r.firstId = primitiveLevel ? start + perRecord * k : start + k;
                r.endId = primitiveLevel ? start + perRecord * (k + 1) : start + k + 1;
                r.instanceIndex = instanced ? k : -1;
                if (!mGrid->Append(r))
                    break;
            }
        }

        if (dx9 && primitiveLevel && !symbols)
        {
            if (!instanced)
                DrawDx9Primitives(dc, *state, i, *item, *selection, itemState, box);
        }
        else if (!symbols ||
                 !DrawSymbolSet(dc, *item, *static_cast<ASymbolSet*>(geometry->GetInterface(SymbolSetID())),
                                itemState))
            DrawItem(dc, *state, i, *item, *selection, itemState, primitiveLevel, box);
        if (replacedInstances)
        {
            instanced->InstanceBuffer(replacedInstances);
            replacedInstances->ReleaseRef();
        }
    }
    // The override would otherwise stay in force for whatever is drawn next in this context.
    dc.OverrideEffectInstance(nullptr);
    return eContinue;
}

// Writes the ids into the symbols' colours, draws the set with its own effect, then puts the
// colours back, so the symbols are picked in their own shape. False means nothing was drawn, and
// Visit then falls back to DrawItem.
bool HWPickAgent::DrawSymbolSet(ADrawContext& dc, IRenderItem& item, ASymbolSet& set,
                                const HWSelectionState& s)
{
    EffectInstance* own = item.EffectInst();
    auto* symbolEffect =
        own ? static_cast<SymbolSetEffectInstance*>(own->GetInterface(SymbolSetEffectInstance::InterfaceID()))
            : nullptr;
    // Another effect need not show vertex colours at all: such a set is drawn
    // by the selection effect, whose ids count its points as well.
    if (!symbolEffect || symbolEffect->IdColors() || !symbolEffect->IdColors(true))
        return false;
    std::vector<vec4<float>> saved;
    try
    {
        // All the memory is claimed before a colour changes, so that no push_back can fail halfway
        // and leave the set half recoloured.
        saved.reserve(size_t(set.Count()));
    }
    catch (...)
    {
        symbolEffect->IdColors(false);
        return false;
    }
    const int base = s.RenderItemPrimitiveBase();
    // Per-primitive ids (any level below the object's): one per symbol.
    const bool perSymbol = s.VertexLevelSelection() || s.EdgeLevelSelection() || s.FaceLevelSelection();
    for (int j = 0; j < set.Count(); ++j)
    {
        saved.push_back(set[j].Color());
        // With base 40, symbol 3 is drawn as 43 below object level, and as 40 at object level,
        // where the set has one id.
        const vec3<float> id = HWPickBuffer::Color(perSymbol ? base + j : base);
        set[j].Color({id.x, id.y, id.z, 1.0f});
    }
    if (set.Update())
    {
        // Without an override the item is drawn by its own effect, the one just switched to id
        // colours.
        dc.OverrideEffectInstance(nullptr);
        item.Draw(dc, false);
    }
    for (int j = 0; j < set.Count(); ++j)
        set[j].Color(saved[size_t(j)]);
    // The first update took in the id colours, so the restored ones need an update of their own.
    set.Update();
    symbolEffect->IdColors(false);
    return true;
}

// Swaps in the quad and its matrix, keeping references to what was there. A call must be paired
// with RestoreTextBox on the same two pointers, or the item stays a box.
void HWPickAgent::ApplyTextBox(ADrawContext& dc, IRenderItem& item, const Objects::ADevMatrix& box,
                               Objects::AutoPtr<IRenderGeom>& savedGeometry,
                               Objects::AutoPtr<Objects::SharedMatrix>& savedWorld)
{
    savedWorld = Objects::AutoPtr<Objects::SharedMatrix>(dc.WorldMatrix());
    Objects::AutoPtr<Objects::SharedMatrix> placed(new (std::nothrow) Objects::SharedMatrix(box));
    if (placed.Get())
        dc.WorldMatrix(placed.Get());
    savedGeometry = Objects::AutoPtr<IRenderGeom>(item.RenderGeometry());

    item.RenderGeometry(mQuad.Get());
}

void HWPickAgent::RestoreTextBox(ADrawContext& dc, IRenderItem& item,
                                 Objects::AutoPtr<IRenderGeom>& savedGeometry,
                                 Objects::AutoPtr<Objects::SharedMatrix>& savedWorld)
{
    item.RenderGeometry(savedGeometry.Get());
    dc.WorldMatrix(savedWorld.Get());
}

void HWPickAgent::DrawItem(ADrawContext& dc, TraversalState&, int, IRenderItem& item,
                           EffectInstance& selection, const HWSelectionState& s, bool,
                           const Objects::ADevMatrix* box)
{
    Objects::AutoPtr<IRenderGeom> savedGeometry;
    Objects::AutoPtr<Objects::SharedMatrix> savedWorld;
    if (box)
        ApplyTextBox(dc, item, *box, savedGeometry, savedWorld);
    auto* hw = static_cast<IHWSelectionEffectInstance*>(
        selection.GetInterface(IHWSelectionEffectInstance::InterfaceID()));
    if (hw)
        hw->UpdateValues(s);
    EffectInstance* drawn = &selection;
    // Asked for after UpdateValues, so that the instance suits the values just set; when there is
    // none the item is not drawn.
    if (auto* ours = static_cast<HWSelectionEffectInstance*>(
            selection.GetInterface(HWSelectionEffectInstance::InterfaceID())))
        drawn = ours->SpecializedInstance();
    if (drawn)
    {
        dc.OverrideEffectInstance(drawn);
        item.Draw(dc, false);
        dc.OverrideEffectInstance(&selection);
    }
    // Keeps this item's ids out of a later draw, which matters most when the effect is the item's
    // own.
    if (hw)
        hw->Reset();
    if (box)
        RestoreTextBox(dc, item, savedGeometry, savedWorld);
}

// Draws a simple mesh from a temporary copy whose vertices carry primitive numbers, by changing
// the mesh's buffers for the one draw. It draws with the agent's own effect, even if `selection`
// is another. False means nothing was drawn.
bool HWPickAgent::DrawDx9Primitives(ADrawContext& dc, TraversalState& state, int index, IRenderItem& item,
                                    EffectInstance& selection, HWSelectionState s,
                                    const Objects::ADevMatrix* box)
{
    IRenderGeom* geometry = box ? mQuad.Get() : item.RenderGeometry();
    auto* mesh =
        geometry ? static_cast<SimpleMesh*>(geometry->GetInterface(SimpleMesh::InterfaceID())) : nullptr;
    if (!mesh)
        return false;
    // Held by reference, since the mesh lets go of its buffers when the copy goes in.
    Objects::AutoPtr<AVertexBuffer> savedVertices(mesh->VertexBuffer());
    Objects::AutoPtr<AIndexBuffer> savedIndices(mesh->IndexBuffer());
    Objects::AutoPtr<AVertexBuffer> copy(PrimitiveIndexedCopy(*mesh, dc.VirtualDevice()));
    bool drawn = false;
    if (copy.Get())
    {
        mesh->VertexBuffer(copy.Get());
        // The copy already has the vertices in index order, so the old indices would pick the
        // wrong ones.
        mesh->IndexBuffer(nullptr);
        s.UseVertexColor(true);
        auto* hw = static_cast<IHWSelectionEffectInstance*>(
            selection.GetInterface(IHWSelectionEffectInstance::InterfaceID()));
        if (hw)
            hw->UpdateValues(s);
        auto* own = static_cast<HWSelectionEffectInstance*>(
            mInstance->GetInterface(HWSelectionEffectInstance::InterfaceID()));
        if (own && own != &selection)
            own->UpdateValues(s);
        EffectInstance* drawnWith = own ? own->SpecializedInstance() : mInstance.Get();
        if (drawnWith)
        {
            dc.OverrideEffectInstance(drawnWith);
            // Visit activated the item under another override, so it is activated again with the
            // instance that draws.
            state.ActivateItem(dc, index);
            Objects::AutoPtr<IRenderGeom> savedGeometry;
            Objects::AutoPtr<Objects::SharedMatrix> savedWorld;
            if (box)
                ApplyTextBox(dc, item, *box, savedGeometry, savedWorld);
            item.Draw(dc, false);
            if (box)
                RestoreTextBox(dc, item, savedGeometry, savedWorld);
            drawn = true;
        }
        if (hw)
            hw->Reset();
        if (own && own != &selection)
            own->Reset();
        dc.OverrideEffectInstance(nullptr);
    }
    // Runs whether or not the copy was made and drawn, so the mesh leaves with the buffers it came
    // with.
    mesh->VertexBuffer(savedVertices.Get());
    mesh->IndexBuffer(savedIndices.Get());
    return drawn;
}
} // namespace Graphics
} // namespace Vyx
