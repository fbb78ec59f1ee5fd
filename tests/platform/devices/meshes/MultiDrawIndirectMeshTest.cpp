/*
 * Exercises indirect multi-draws at three depths: the list of draw records, the pixels they
 * produce, and the calls they make on a device. TwoBoxDraws builds the shared mesh, in which each
 * draw's start instance selects the scale-and-offset record it reads. The GL tests sample pixels
 * to see which record was used and that out-of-range draws leave the background alone. The last
 * test uses a recording device and needs Sys running before its first mesh is built.
 */
#include <string>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/MultiDrawInstanceBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/meshes/MultiDrawIndirectMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

bool SameDraw(const IndexedDraw& a, const IndexedDraw& b)
{
    return a.indexCount == b.indexCount && a.instanceCount == b.instanceCount &&
           a.startIndex == b.startIndex && a.baseVertex == b.baseVertex && a.startInstance == b.startInstance;
}

TEST(MultiDrawIndirectInventoryTest, DrawsAreAddedReadRewrittenAndMovedInsideTheList)
{
    // Adding a draw returns its index in the list, which the later calls use to name it.
    AMultiDrawIndirectInventory inventory(nullptr, true);
    EXPECT_EQ(inventory.AddIndexedDraw(36, 1, 0, 0, 0), 0);
    EXPECT_EQ(inventory.AddIndexedDraw(6, 1, 36, 24, 1), 1);
    EXPECT_EQ(inventory.Count(), 2);

    // Copied before the changes below, so that shared storage would show up as a changed draw in
    // the copy.
    AMultiDrawIndirectInventory copy = inventory;
    struct Case
    {
        int draw, vertices, indices;
        bool accepted;
        IndexedDraw after;
    };
    // The cases run in order on one list, each starting from what the one before left. Draw 1
    // starts at index 36 and vertex 24; adding 6 and 10 gives 42 and 34, and the second case takes
    // both back to exactly zero, which is still allowed.
    const Case cases[] = {
        {1, 10, 6, true, {6, 1, 42, 34, 1}},
        {1, -34, -42, true, {6, 1, 0, 0, 1}},
        // A start below zero is refused and the draw kept as it was.
        {1, -1, 0, false, {6, 1, 0, 0, 1}},
        {1, 0, -1, false, {6, 1, 0, 0, 1}},
        {0, 4, 0, true, {36, 1, 0, 4, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(inventory.OffsetIndexedDraw(c.draw, c.vertices, c.indices), c.accepted)
            << c.draw << " " << c.vertices << " " << c.indices;
        IndexedDraw draw;
        ASSERT_TRUE(inventory.GetIndexedDraw(c.draw, draw));
        EXPECT_TRUE(SameDraw(draw, c.after)) << c.draw << " " << c.vertices << " " << c.indices;
    }
    // The copy keeps the draws as they were when it was made.
    IndexedDraw draw;
    ASSERT_TRUE(copy.GetIndexedDraw(1, draw));
    EXPECT_TRUE(SameDraw(draw, {6, 1, 36, 24, 1}));

    // Indices outside the list are refused without touching anything.
    const IndexedDraw marker{1, 2, 3, 4, 5};
    // Filled with known values so that a refused read which wrote to its output would be noticed.
    draw = marker;
    // These are the nearest indices on either side of a list of two draws.
    for (int outside : {-1, 2})
    {
        EXPECT_FALSE(inventory.GetIndexedDraw(outside, draw));
        EXPECT_FALSE(inventory.SetIndexedDraw(outside, {9, 9, 9, 9, 9}));
        EXPECT_FALSE(inventory.OffsetIndexedDraw(outside, 1, 1));
    }
    EXPECT_TRUE(SameDraw(draw, marker));
    EXPECT_EQ(inventory.Count(), 2);
    EXPECT_TRUE(inventory.SetIndexedDraw(0, marker));
    ASSERT_TRUE(inventory.GetIndexedDraw(0, draw));
    EXPECT_TRUE(SameDraw(draw, marker));
}

// The unit box drawn twice by one indirect multi-draw, each draw reading its own
// scale-and-offset record through its start instance.
MultiDrawIndirectMesh* TwoBoxDraws(AVirtualDevice& device, const AMultiDrawIndirectInventory* draws = nullptr)
{
    AVertexFormat layout;
    layout.AddField(VertexField(eFieldFloat4, 0x102, 0, 1));
    layout.AddField(VertexField(eFieldFloat4, 0x202, 4, 2));
    VertexBufferBuilder records(FormatCache::Acquire(layout));
    // Each row is one record of eight floats: four for the scale, then four for the offset. Both
    // boxes are halved; the first moves towards negative x and y, the second towards positive.
    const float data[16] = {0.5f, 0.5f, 0.5f, 1.0f, -0.9f, -0.9f, 0.2f, 0.0f,
                            0.5f, 0.5f, 0.5f, 1.0f, 0.3f,  0.3f,  0.2f, 0.0f};
    records.AddVertices(2, data);
    // The cast relies on the draw manager returning a SimpleMesh for a box, whose vertex and index
    // buffers are then reused here.
    auto* box = static_cast<SimpleMesh*>(Sys::mDrawManager->GetBoxData(&device, 1));
    AMultiDrawIndirectInventory inventory(nullptr, true);
    const uint32_t indexCount = static_cast<uint32_t>(box->IndexBuffer()->ElementCount());
    inventory.AddIndexedDraw(indexCount, 1, 0, 0, 0);
    // Differs from the first draw only in its start instance, 1, so it is the same box placed by
    // the second record.
    inventory.AddIndexedDraw(indexCount, 1, 0, 0, 1);
    // Returned as a raw pointer, which the callers put straight into an AutoPtr. A list passed in
    // replaces the two default draws.
    return new MultiDrawIndirectMesh(
        box->PrimitiveType(), box->VertexBuffer(), box->IndexBuffer(),
        new MultiDrawInstanceBuffer(records.ToVertexBuffer(&device, 0, 0, 4, true)),
        draws ? *draws : inventory);
}

// Returns null when the effect can't be acquired, so callers must check before drawing. Black
// ambient and white diffuse make a lit box face stand out from the blue background.
BasicMaterialEffectInstance* WhiteSimpleInstanced(AVirtualDevice& device)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_BasicMaterial"));
    if (!effect)
        return nullptr;
    auto* material = static_cast<BasicMaterialEffectInstance*>(
        effect->NewInstance()->GetInterface(BasicMaterialEffectInstance::InterfaceID()));
    material->AmbientColor({0.0f, 0.0f, 0.0f});
    material->DiffuseColor({1.0f, 1.0f, 1.0f});
    material->UseSimpleInstancedDraw(true);
    return material;
}

TEST_F(GLDeviceTest, OneIndirectMultiDrawDrawsEachDrawWithTheRecordOfItsStartInstance)
{
    BasicMaterialEffectInstance* material = WhiteSimpleInstanced(Device());
    ASSERT_NE(material, nullptr);
    Vyx::Objects::AutoPtr<MultiDrawIndirectMesh> boxes = TwoBoxDraws(Device());
    Draw(boxes, material);
    // The first two samples fall in the boxes of record 0 and record 1, the third in the gap
    // between them. If both draws read record 0, the second sample would stay blue.
    EXPECT_TRUE(IsColour(At(11, 52), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(49, 14), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(32, 32), 0, 0, 255));
}

TEST_F(GLDeviceTest, IndirectDrawsReachingOutsideTheirBuffersDrawNothing)
{
    // Held here, as the material draws several meshes.
    Vyx::Objects::AutoPtr<BasicMaterialEffectInstance> material = WhiteSimpleInstanced(Device());
    ASSERT_NE(material, nullptr);
    struct Case
    {
        const char* what;
        IndexedDraw bad;
    };
    // The box has 36 indices and 24 vertices, and there are two records. Starting at index 6 would
    // need 42 indices, a base vertex of 1 shifts the last vertex from 23 to 24, and two instances
    // from record 1 would need a record 2.
    const Case cases[] = {
        {"indices past the index buffer", {36, 1, 6, 0, 0}},
        {"vertices past the vertex buffer", {36, 1, 0, 1, 0}},
        {"records past the instance buffer", {36, 1, 0, 0, 2}},
        {"more instances than records", {36, 2, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        AMultiDrawIndirectInventory draws(nullptr, true);
        // A valid draw comes first in the list, so the test also shows that one bad draw holds
        // back the whole multi-draw.
        draws.AddIndexedDraw(36, 1, 0, 0, 0);
        draws.AddIndexedDraw(c.bad.indexCount, c.bad.instanceCount, c.bad.startIndex, c.bad.baseVertex,
                             c.bad.startInstance);
        Vyx::Objects::AutoPtr<MultiDrawIndirectMesh> boxes = TwoBoxDraws(Device(), &draws);
        Draw(boxes, material);
        // This is where the valid first draw would have appeared, and it must be blue as well.
        EXPECT_TRUE(IsColour(At(11, 52), 0, 0, 255)) << c.what;
        EXPECT_TRUE(IsColour(At(49, 14), 0, 0, 255)) << c.what;
    }
}

TEST(MultiDrawIndirectMeshTest, RecordsOneIndirectDrawPerMeshAndNothingWithoutInstancesOrDraws)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<MultiDrawIndirectMesh> boxes = TwoBoxDraws(*device);
    ADrawContext dc(device);
    Vyx::Objects::AutoPtr<RenderItem> item =
        Vyx::Objects::MakeShared<RenderItem>(Solid(*device, 1, 1, 1), boxes);
    item->Draw(dc);
    const std::vector<RecordingDevice::DrawRecord> records = device->Draws();
    ASSERT_EQ(records.size(), 1u);
    // Both draws travel in one device call. The instance count is the sum over the draws, 1 + 1,
    // while the index count is that of a single box and not 72.
    EXPECT_EQ(records[0].indirectDrawCount, 2);
    EXPECT_EQ(records[0].instanceCount, 2);
    EXPECT_EQ(records[0].indexCount, 36);

    // An empty list replaces the two draws in the mesh the item already holds, so drawing the item
    // again must add nothing to the log.
    boxes->Inventory(AMultiDrawIndirectInventory(nullptr, true));
    item->Draw(dc);
    Vyx::Objects::AutoPtr<MultiDrawIndirectMesh> again = TwoBoxDraws(*device);
    // This mesh still has its two draws but no records for them to read, which must also stop the
    // draw.
    again->InstanceBuffer(nullptr);
    Vyx::Objects::AutoPtr<RenderItem> bare =
        Vyx::Objects::MakeShared<RenderItem>(Solid(*device, 1, 1, 1), again);
    bare->Draw(dc);
    std::vector<std::string> draws;
    for (const std::string& line : device->Log())
        if (line.rfind("DrawMesh", 0) == 0)
            draws.push_back(line);
    // Three items were drawn, but only the first leaves a line; its last number is the count of
    // draws in the list.
    EXPECT_EQ(draws, std::vector<std::string>{"DrawMeshIndirect 4 24 36 draws 2"});
    // The handles are emptied before Sys::Shutdown, the device last, because leaving them to the
    // end of the scope would release them after it.
    bare = nullptr;
    again = nullptr;
    item = nullptr;
    boxes = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
