/*
 * Checks that an instanced mesh repeats one box for each record of an instance buffer. TwoBoxes
 * and BoxInstances take the box geometry from the draw manager and add records of scale and offset
 * or of whole matrices. The GL tests read pixels at the two places where the boxes should land,
 * while another test counts the draws in a recording device's log. The last test needs no device:
 * it follows the instance format through an override and back. The effect has to be switched to
 * the instancing mode that fits the record layout before drawing.
 */
#include <string>
#include <tuple>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

// Two boxes drawn as instances of the unit box, each scaled and moved by its record.
InstancedMesh* TwoBoxes(AVirtualDevice& device)
{
    AVertexFormat layout;
    // A record is two groups of four floats, the scale at offset 0 and the translation at offset
    // 4. Offsets count floats, so the 16 floats below make two records.
    layout.AddField(VertexField(eFieldFloat4, 0x102, 0, 1));
    layout.AddField(VertexField(eFieldFloat4, 0x202, 4, 2));
    VertexBufferBuilder records(FormatCache::Acquire(layout));
    const float data[16] = {0.5f, 0.5f, 0.5f, 1.0f, -0.9f, -0.9f, 0.2f, 0.0f,
                            0.5f, 0.5f, 0.5f, 1.0f, 0.3f,  0.3f,  0.2f, 0.0f};
    records.AddVertices(2, data);
    auto* box = static_cast<SimpleMesh*>(Sys::mDrawManager->GetBoxData(&device, 1));
    // Asking twice must give the same box, as the draw manager shares it between callers.
    EXPECT_EQ(box, Sys::mDrawManager->GetBoxData(&device, 1));
    return new InstancedMesh(
        box->PrimitiveType(), box->VertexBuffer(), box->IndexBuffer(),
        new ScaleAndOffsetInstanceBuffer(records.ToVertexBuffer(&device, 0, 0, 4, true)));
}

TEST_F(GLDeviceTest, InstancesScaleAndOffsetTheBoxInSimpleInstancedMode)
{
    ARenderEffect* effect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(effect, nullptr);
    auto* material = static_cast<BasicMaterialEffectInstance*>(
        effect->NewInstance()->GetInterface(BasicMaterialEffectInstance::InterfaceID()));
    // Without ambient light a white pixel can come only from the diffuse part, which needs correct
    // normals.
    material->AmbientColor({0.0f, 0.0f, 0.0f});
    material->DiffuseColor({1.0f, 1.0f, 1.0f});
    material->UseSimpleInstancedDraw(true);
    EXPECT_TRUE(material->UseSimpleInstancedDraw());
    InstancedMesh* boxes = TwoBoxes(Device());
    EXPECT_EQ(boxes->InstanceCount(), 2);
    Draw(boxes, material);
    // A unit box from 0 to 1, halved and moved by -0.9, spans -0.9 to -0.4. Pixel (11, 52) has its
    // centre at about (-0.64, -0.64), near the middle of it. The second box spans 0.3 to 0.8
    // around pixel (49, 14), and (32, 32) falls in the gap between them.
    EXPECT_TRUE(IsColour(At(11, 52), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(49, 14), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(32, 32), 0, 0, 255));
}

// The unit box drawn as instances whose records are laid out as `layout` says, the
// first 16 floats of each record its world matrix (rows, the translation last).
InstancedMesh* BoxInstances(AVirtualDevice& device, const AVertexFormat& layout,
                            const std::vector<float>& records)
{
    VertexBufferBuilder builder(FormatCache::Acquire(layout));
    const int stride = layout.Stride();
    // The stride counts floats, so the record count is a plain division: 40 floats at a stride of
    // 20 give two instances. The records have to fill whole strides, or the division drops the
    // rest.
    builder.AddVertices(static_cast<int>(records.size()) / stride, records.data());
    auto* box = static_cast<SimpleMesh*>(Sys::mDrawManager->GetBoxData(&device, 1));
    return new InstancedMesh(box->PrimitiveType(), box->VertexBuffer(), box->IndexBuffer(),
                             new BaseInstanceBuffer(builder.ToVertexBuffer(&device, 0, 0, 4, true)));
}

// World matrix rows of a box halved and moved to (x, y, 0.2).
std::vector<float> HalvedAt(float x, float y)
{
    return {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, x, y, 0.2f, 1.0f};
}

TEST_F(GLDeviceTest, InstancedSolidTakesEachInstancesMatrixAndColourFromItsRecord)
{
    AVertexFormat layout;
    // The matrix rows sit at offsets 0, 4, 8 and 12 with usage indices 1 to 4.
    for (int row = 0; row < 4; ++row)
        layout.AddField(VertexField(eFieldFloat4, eUsageTexCoord, row * 4, row + 1));
    // The colour takes the three floats at offset 16, and the single float at offset 19 completes
    // a record of 20.
    layout.AddField(VertexField(eFieldFloat3, eUsageTexCoord, 16, 5));
    layout.AddField(VertexField(eFieldFloat1, eUsageDrawOrder, 19, 0));
    std::vector<float> records;
    for (const auto& [x, y, r, g] :
         {std::tuple{-0.9f, -0.9f, 1.0f, 0.0f}, std::tuple{0.3f, 0.3f, 0.0f, 1.0f}})
    {
        const std::vector<float> m = HalvedAt(x, y);
        records.insert(records.end(), m.begin(), m.end());
        // These four floats follow the 16 of the matrix in the order of the layout: red, green,
        // blue, then the last single value.
        records.insert(records.end(), {r, g, 0.0f, 1.0f});
    }
    // The effect's own colour is white, so a red and a green box prove that the colour came from
    // the records.
    Vyx::Objects::AutoPtr<SolidEffectInstance> solid = Solid(Device(), 1, 1, 1);
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(solid->InstancedFlag(true));
    EXPECT_TRUE(solid->InstancedFlag());
    Vyx::Objects::AutoPtr<InstancedMesh> boxes = BoxInstances(Device(), layout, records);
    EXPECT_EQ(boxes->InstanceCount(), 2);
    Draw(boxes, solid);
    EXPECT_TRUE(IsColour(At(11, 52), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(49, 14), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(32, 32), 0, 0, 255));
}

TEST_F(GLDeviceTest, InstancedBasicMaterialTurnsNormalsByTheNormalRowsOfEachRecord)
{
    AVertexFormat layout;
    // Four rows of the world matrix and three rows for the normals make 28 floats a record, with
    // usage indices 1 to 7.
    for (int row = 0; row < 7; ++row)
        layout.AddField(VertexField(eFieldFloat4, eUsageTexCoord, row * 4, row + 1));
    std::vector<float> records;
    // The first instance keeps its normals, the second turns them around, so it
    // faces away from the light.
    for (const auto& [x, y, sign] : {std::tuple{-0.9f, -0.9f, 1.0f}, std::tuple{0.3f, 0.3f, -1.0f}})
    {
        const std::vector<float> m = HalvedAt(x, y);
        records.insert(records.end(), m.begin(), m.end());
        records.insert(records.end(),
                       {sign, 0.0f, 0.0f, 0.0f, 0.0f, sign, 0.0f, 0.0f, 0.0f, 0.0f, sign, 0.0f});
    }
    ARenderEffect* effect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(effect, nullptr);
    Vyx::Objects::AutoPtr<BasicMaterialEffectInstance> material = static_cast<BasicMaterialEffectInstance*>(
        effect->NewInstance()->GetInterface(BasicMaterialEffectInstance::InterfaceID()));
    material->AmbientColor({0.0f, 0.0f, 0.0f});
    material->DiffuseColor({1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(material->InstancedFlag(true));
    Vyx::Objects::AutoPtr<InstancedMesh> boxes = BoxInstances(Device(), layout, records);
    Draw(boxes, material);
    EXPECT_TRUE(IsColour(At(11, 52), 255, 255, 255));
    // Black, not the blue of the background: the second box is drawn but gets no light, since its
    // normals are reversed and the ambient colour is black.
    EXPECT_TRUE(IsColour(At(49, 14), 0, 0, 0));
    EXPECT_TRUE(IsColour(At(32, 32), 0, 0, 255));
}

TEST(InstancedMeshTest, DrawsOncePerInstanceBufferAndNothingWithoutOne)
{
    // TwoBoxes takes its box from Sys::mDrawManager, so Sys has to be initialized first.
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<InstancedMesh> boxes = TwoBoxes(*device);
    ADrawContext dc(device);
    Vyx::Objects::AutoPtr<RenderItem> item =
        Vyx::Objects::MakeShared<RenderItem>(Solid(*device, 1, 1, 1), boxes);
    item->Draw(dc);
    // Without an instance buffer the mesh has nothing to repeat, and the second Draw must log no
    // DrawMesh line.
    boxes->InstanceBuffer(nullptr);
    item->Draw(dc);
    std::vector<std::string> draws;
    for (const std::string& line : device->Log())
        if (line.rfind("DrawMesh", 0) == 0)
            draws.push_back(line);
    // A single entry ending in x2 shows that both instances went out in one draw call, not in two.
    EXPECT_EQ(draws, std::vector<std::string>{"DrawMesh 4 24 36 x2"});
    // The item, the mesh and the device are let go before Sys is shut down.
    item = nullptr;
    boxes = nullptr;
    device = nullptr;
    Sys::Shutdown();
}


// An override gives some instance fields other semantics while the fields
// keep their places; a field whose semantic it takes stays unbound.
TEST(InstancedMeshTest, AnOverriddenInstanceFormatRenamesFieldsInPlace)
{
    using Vyx::Objects::AutoPtr;
    using Vyx::Objects::MakeShared;
    AutoPtr<AVertexFormat> layout = MakeShared<AVertexFormat>();
    // Three groups of four floats at offsets 0, 4 and 8 with usage indices 5, 6 and 1. A record is
    // 12 floats, so the 24 values below make two.
    layout->AddField(VertexField(eFieldFloat4, 0x100 | eUsageTexCoord, 0, 5));
    layout->AddField(VertexField(eFieldFloat4, 0x100 | eUsageTexCoord, 4, 6));
    layout->AddField(VertexField(eFieldFloat4, 0x100 | eUsageTexCoord, 8, 1));
    std::vector<float> data(24);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = float(i);
    AutoPtr<AVertexBuffer> records = MakeShared<AVertexBuffer>(layout.Get(), 2, data.data());
    AutoPtr<BaseInstanceBuffer> instances = MakeShared<BaseInstanceBuffer>(records.Get());
    VertexBufferBuilder triangle(FormatCache::Acquire(eVFPosition));
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    triangle.AddPositions(3, xyz);
    AutoPtr<InstancedMesh> mesh = MakeShared<InstancedMesh>(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                                                            triangle.ToVertexBuffer(), nullptr, instances.Get());
    AutoPtr<AVertexFormat> rename = MakeShared<AVertexFormat>();
    // The override names the fields at offsets 0 and 4 and gives them indices 1 and 2. Index 1
    // already belongs to the field at offset 8, which has to give it up.
    rename->AddField(VertexField(eFieldFloat4, eUsageTexCoord, 0, 1));
    rename->AddField(VertexField(eFieldFloat4, eUsageTexCoord, 4, 2));
    mesh->OverrideInstanceFormat(rename.Get());
    EXPECT_EQ(mesh->InstanceFormat(), layout.Get()) << "only UpdateFormat applies it";
    ASSERT_TRUE(mesh->UpdateFormat());
    AVertexFormat* drawn = mesh->InstanceFormat();
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->FieldCount(), 3);
    // The stride must stay the same because the records are not rewritten, only described
    // differently.
    EXPECT_EQ(drawn->Stride(0), layout->Stride(0));
    const auto field = [&](int i) {
        const VertexField& f = drawn->Field(i);
        return std::tuple<int, int, int>(f.usage, f.usageIndex, f.offset);
    };
    // The renamed field keeps the 0x100 bit of the original usage, although the override was
    // written without it.
    EXPECT_EQ(field(0), std::make_tuple(0x100 | eUsageTexCoord, 1, 0));
    EXPECT_EQ(field(1), std::make_tuple(0x100 | eUsageTexCoord, 2, 4));
    EXPECT_EQ(std::get<2>(field(2)), 8);
    EXPECT_NE(std::get<1>(field(2)), 1) << "set 1 belongs to the renamed field";
    EXPECT_GE(std::get<1>(field(2)), 8) << "an index no device binds";
    // Same bytes, and one buffer kept while nothing changes.
    ASSERT_TRUE(mesh->UpdateFormat());
    // Comparing pointers shows that a second UpdateFormat reuses the format already made instead
    // of building an equal one.
    EXPECT_EQ(mesh->InstanceFormat(), drawn);
    // Clearing the override also takes effect only at the next UpdateFormat, which brings back the
    // original format object.
    mesh->OverrideInstanceFormat(nullptr);
    ASSERT_TRUE(mesh->UpdateFormat());
    EXPECT_EQ(mesh->InstanceFormat(), layout.Get());
}
} // namespace DeviceTests
