#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST_F(GLDeviceTest, BasicMaterialIsLitThroughNormalsTheMeshComputes)
{
    ARenderEffect* effect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(effect, nullptr);
    auto* material = static_cast<BasicMaterialEffectInstance*>(
        effect->NewInstance()->GetInterface(BasicMaterialEffectInstance::InterfaceID()));
    ASSERT_NE(material, nullptr);
    material->AddRef();
    material->AmbientColor({0.0f, 0.0f, 0.2f});
    material->DiffuseColor({0.8f, 0.0f, 0.0f});
    EXPECT_EQ(material->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition | eVFNormal));

    // Positions only: the normals (facing the viewer, -z) are made from the faces.
    Vyx::Objects::AutoPtr<IRenderGeom> facing =
        MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f});
    ASSERT_TRUE(facing->ComputeMissingVertexData(material->RequiredVertexFormat()));
    EXPECT_EQ(facing->VertexFormat(), FormatCache::Acquire(eVFPosition | eVFNormal));
    // The light shines along +z, straight onto the triangle: ambient + full diffuse.
    Draw(facing, material);
    EXPECT_TRUE(IsColour(At(4, 8), 204, 0, 51, 2));

    // Turned away from the light, only the ambient colour is left.
    material->Parameter(Vyx::Objects::Intern(u"LightDirection"))->AsFloat3(0.0f, 0.0f, -1.0f);
    Device().Clear(eClearDepth, nullptr, 1.0f, 0);
    Draw(facing, material);
    EXPECT_TRUE(IsColour(At(4, 8), 0, 0, 51, 2));
    facing = nullptr;
    material->ReleaseRef();
}

TEST_F(GLDeviceTest, StripsConvertToListsThatCoverTheSamePixels)
{
    Vyx::Objects::AutoPtr<IRenderGeom> strip = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP,
                                                        {-1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f});
    Draw(strip, Solid(Device(), 1, 1, 0));
    std::vector<Pixel> before;
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 9)
            before.push_back(At(x, y));
    const float blue[4] = {0, 0, 1, 1};
    Device().Clear(eClearAll, blue, 1.0f, 0);
    ASSERT_TRUE(strip->ConvertPrimitiveType(Vyx::Objects::EPRIMITIVE_TRIANGLELIST));
    EXPECT_EQ(strip->PrimitiveType(), Vyx::Objects::EPRIMITIVE_TRIANGLELIST);
    EXPECT_EQ(strip->PrimitiveCount(), 2);
    Draw(strip, Solid(Device(), 1, 1, 0));
    size_t i = 0;
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 9, ++i)
            EXPECT_TRUE(IsColour(At(x, y), before[i].r, before[i].g, before[i].b)) << x << ", " << y;
    EXPECT_FALSE(strip->ConvertPrimitiveType(Vyx::Objects::EPRIMITIVE_POINTLIST));
    strip = nullptr;
}

TEST_F(GLDeviceTest, DepthMapWritesDepthAndItsSquareIntoAFloatTarget)
{
    ARenderEffect* effect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_DepthMap"));
    ASSERT_NE(effect, nullptr);
    ATarget* map = Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_R32G32_FLOAT);
    ATarget* targets[1] = {map};
    ASSERT_TRUE(Device().BindTargets(1, targets, Device().DepthStencilTarget()));
    const float far[4] = {1, 1, 0, 0};
    Device().Clear(eClearAll, far, 1.0f, 0);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         effect->NewInstance());
    float texel[2] = {0, 0};
    ASSERT_TRUE(Device().ReadPixels(map, 4, 8, 1, 1, texel, sizeof(texel)));
    EXPECT_NEAR(texel[0], 0.5f, 1e-5f);
    EXPECT_NEAR(texel[1], 0.25f, 1e-5f);
    ASSERT_TRUE(Device().ReadPixels(map, 60, 56, 1, 1, texel, sizeof(texel)));
    EXPECT_FLOAT_EQ(texel[0], 1.0f);
    map->Release();
}

} // namespace DeviceTests

namespace DeviceTests
{

// Two boxes drawn as instances of the unit box, each scaled and moved by its record.
InstancedMesh* TwoBoxes(AVirtualDevice& device)
{
    AVertexFormat layout;
    layout.AddField(VertexField(eFieldFloat4, 0x102, 0, 1));
    layout.AddField(VertexField(eFieldFloat4, 0x202, 4, 2));
    VertexBufferBuilder records(FormatCache::Acquire(layout));
    const float data[16] = {0.5f, 0.5f, 0.5f, 1.0f, -0.9f, -0.9f, 0.2f, 0.0f,
                            0.5f, 0.5f, 0.5f, 1.0f, 0.3f,  0.3f,  0.2f, 0.0f};
    records.AddVertices(2, data);
    auto* box = static_cast<SimpleMesh*>(Sys::mDrawManager->GetBoxData(&device, 1));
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
    material->AmbientColor({0.0f, 0.0f, 0.0f});
    material->DiffuseColor({1.0f, 1.0f, 1.0f});
    material->UseSimpleInstancedDraw(true);
    EXPECT_TRUE(material->UseSimpleInstancedDraw());
    InstancedMesh* boxes = TwoBoxes(Device());
    EXPECT_EQ(boxes->InstanceCount(), 2);
    Draw(boxes, material);
    EXPECT_TRUE(IsColour(At(11, 52), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(49, 14), 255, 255, 255));
    EXPECT_TRUE(IsColour(At(32, 32), 0, 0, 255));
}

TEST(InstancedMeshTest, DrawsOncePerInstanceBufferAndNothingWithoutOne)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<InstancedMesh> boxes = TwoBoxes(*device);
    ADrawContext dc(device);
    Vyx::Objects::AutoPtr<RenderItem> item =
        Vyx::Objects::MakeShared<RenderItem>(Solid(*device, 1, 1, 1), boxes);
    item->Draw(dc);
    boxes->InstanceBuffer(nullptr);
    item->Draw(dc);
    std::vector<std::string> draws;
    for (const std::string& line : device->Log())
        if (line.rfind("DrawMesh", 0) == 0)
            draws.push_back(line);
    EXPECT_EQ(draws, std::vector<std::string>{"DrawMesh 4 24 36 x2"});
    item = nullptr;
    boxes = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

TEST(DeviceResetTest, LostAndRestoredCallbacksBracketTheDroppedTargets)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    struct Seen
    {
        std::vector<std::string> events;
        TargetCache* cache;
    } seen{{}, &device->Caches().Targets()};
    auto lost = [](void* c, AVirtualDevice*)
    {
        auto* s = static_cast<Seen*>(c);
        s->events.push_back("lost " + std::to_string(s->cache->Count()));
    };
    auto restored = [](void* c, AVirtualDevice*)
    {
        auto* s = static_cast<Seen*>(c);
        s->events.push_back("restored " + std::to_string(s->cache->Count()));
    };
    device->DeviceLostCallbacks().Add(lost, &seen);
    device->DeviceRestoredCallbacks().Add(restored, &seen);
    ATarget* kept = device->Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ATarget* given = device->Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    given->Release();
    EXPECT_TRUE(Sys::Reset());
    EXPECT_EQ(seen.events, (std::vector<std::string>{"lost 2", "restored 1"}));
    EXPECT_EQ(device->Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM) == kept,
              false);
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests

namespace DeviceTests
{

// A strip of `n` quads across the target as an indexed triangle list sharing vertices.
void QuadStrip(int n, VertexBufferBuilder& vb, IndexBufferBuilder& ib)
{
    for (int i = 0; i <= n; ++i)
    {
        const float x = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
        vb.AddPosition(x, 0.5f, 0.5f);
        vb.AddPosition(x, -0.5f, 0.5f);
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
    {
        ib.AddTriangle(2 * i, 2 * i + 2, 2 * i + 1);
        ib.AddTriangle(2 * i + 1, 2 * i + 2, 2 * i + 3);
    }
}

TEST_F(GLDeviceTest, SplitMeshesDrawLikeTheWholeMesh)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    IndexBufferBuilder ib;
    QuadStrip(8, vb, ib);
    AVertexBuffer* vertices = vb.ToVertexBuffer();
    AIndexBuffer* indices = ib.ToIndexBuffer();
    vertices->AddRef();
    indices->AddRef();
    // At most 5 of the 18 vertices per part: parts share no vertex buffer, so the
    // shared vertices at part borders are copied into both.
    Vyx::Objects::AutoPtr<CoherentSplitMesh> split = Vyx::Objects::MakeShared<CoherentSplitMesh>(
        Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vertices, indices, 5);
    EXPECT_GE(split->MeshCount(), 5);
    EXPECT_EQ(split->PrimitiveCount(), 16);
    for (int i = 0; i < split->MeshCount(); ++i)
        EXPECT_LE((*split)[i]->VertexCount(), 5);
    EXPECT_FLOAT_EQ(split->ModelBox().mMin.x, -1.0f);
    EXPECT_FLOAT_EQ(split->ModelBox().mMax.x, 1.0f);

    Draw(split, Solid(Device(), 0, 1, 0));
    for (int x = 1; x < 64; x += 5)
    {
        EXPECT_TRUE(IsColour(At(x, 32), 0, 255, 0)) << x;
        EXPECT_TRUE(IsColour(At(x, 8), 0, 0, 255)) << x;
    }
    // Under the limit the mesh stays one part; a strip is turned into a list first.
    Vyx::Objects::AutoPtr<CoherentSplitMesh> one = Vyx::Objects::MakeShared<CoherentSplitMesh>(
        Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vertices, indices, 65536);
    EXPECT_EQ(one->MeshCount(), 1);
    one = nullptr;
    Vyx::Objects::AutoPtr<CoherentSplitMesh> strip = Vyx::Objects::MakeShared<CoherentSplitMesh>(
        Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP, vertices, nullptr, 4);
    EXPECT_EQ(strip->PrimitiveType(), Vyx::Objects::EPRIMITIVE_TRIANGLELIST);
    EXPECT_EQ(strip->PrimitiveCount(), 16);
    strip = nullptr;
    split = nullptr;
    indices->ReleaseRef();
    vertices->ReleaseRef();
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST(MeshSupplementTest, PolygonsTriangulateIntoTheirOwnArea)
{
    // An L-shaped (concave) hexagon in the plane z = 2, counter-clockwise seen from +z.
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    const float xyz[18] = {0, 0, 2, 2, 0, 2, 2, 1, 2, 1, 1, 2, 1, 2, 2, 0, 2, 2};
    vb.AddPositions(6, xyz);
    vb.CurrentVertex(2);
    EXPECT_FLOAT_EQ(vb.Position().y, 1.0f);
    Vyx::Objects::AutoPtr<AVertexBuffer> buffer = vb.ToVertexBuffer();
    const uint32_t polygon[6] = {0, 1, 2, 3, 4, 5};
    uint32_t indices[12] = {};
    ASSERT_TRUE(MeshSupplement::TriangulatePolygon(buffer, 6, polygon, indices, 12));
    // The triangles cover the polygon's area (3) with its winding, and none lies in the notch.
    double area = 0.0;
    for (int t = 0; t < 4; ++t)
    {
        const float* a = xyz + indices[t * 3] * 3;
        const float* b = xyz + indices[t * 3 + 1] * 3;
        const float* c = xyz + indices[t * 3 + 2] * 3;
        const double signedArea = 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
        EXPECT_GT(signedArea, 0.0) << "triangle " << t;
        area += signedArea;
        const double cx = (a[0] + b[0] + c[0]) / 3.0, cy = (a[1] + b[1] + c[1]) / 3.0;
        EXPECT_FALSE(cx > 1.0 && cy > 1.0) << "triangle " << t << " lies in the notch";
    }
    EXPECT_NEAR(area, 3.0, 1e-9);
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(buffer, 6, polygon, indices, 11)) << "too small an array";
    const uint32_t line[3] = {0, 1, 1};
    EXPECT_FALSE(MeshSupplement::TriangulatePolygon(buffer, 3, line, indices, 3)) << "no area";

    // Missing channels: normals are added into a new buffer; the old one keeps its count.
    AVertexBuffer* v = buffer;
    IndexBufferBuilder ib;
    ib.AddIndices(12, indices, 0);
    AIndexBuffer* tris = ib.ToIndexBuffer();
    ASSERT_TRUE(MeshSupplement::ComputeMissingData(&v, FormatCache::Acquire(eVFPosition | eVFNormal), tris,
                                                   Vyx::Objects::EPRIMITIVE_TRIANGLELIST));
    ASSERT_NE(v, buffer);
    EXPECT_EQ(buffer->RefCount(), 1);
    EXPECT_EQ(v->RefCount(), 0);
    v->AddRef();
    EXPECT_EQ(v->VertexFormat(), FormatCache::Acquire(eVFPosition | eVFNormal));
    EXPECT_NEAR(reinterpret_cast<const float*>(v->StreamData(0))[5], 1.0f, 1e-6f) << "normal +z";
    v->ReleaseRef();
    delete tris;
    buffer = nullptr;
}

} // namespace DeviceTests
