/*
 * Tests a material that lets one multi-draw show many source materials by copying each into a
 * record of a shared structured buffer. Adding a material yields its record's index; per-instance
 * records name such indices, and each indirect draw picks its instance record through its base
 * instance. The buffer has to be set before anything is added, and a changed source has to be
 * added again for its record to follow. Indices, refusals and capacity are checked on a recording
 * device, colours by reading back pixels from the GL device.
 */
#include <bit>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/MultiDrawInstanceBuffer.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/MultiDrawCorvelMaterialEffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/meshes/MultiDrawIndirectMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

namespace
{
// The distance between two material records, counted in floats.
constexpr int kRecordFloats = UberAdvancedMaterialEffectInstance::kMaterialRecordFloats;

// Acquires the named effect from the device's cache and makes a new instance, giving null when
// either step yields nothing. The cast relies on GetInterface answering T's own interface id with
// a T. The result is a raw pointer, which the callers put into an AutoPtr at once.
template <class T> T* NewInstanceOf(AVirtualDevice& device, const char16_t* effectName)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Vyx::Objects::Intern(effectName));
    EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
    return instance ? static_cast<T*>(instance->GetInterface(T::InterfaceID())) : nullptr;
}

// Makes a buffer with room for the full capacity of records, the size the multi-draw material
// accepts. It comes from the caches of Sys, so the device services must be running.
Vyx::Objects::ARefCounted* NewMaterialBuffer()
{
    return Sys::Caches()->Buffers().Acquire(nullptr, MultiDrawCorvelMaterialEffectInstance::kMaterialCapacity,
                                            MultiDrawCorvelMaterialEffectInstance::kMaterialCapacity *
                                                UberAdvancedMaterialEffectInstance::kMaterialRecordBytes,
                                            nullptr, 257, 4, 4, true);
}

// Unlit colours: no ambient part, the light straight onto the faces.
void Colour(UberAdvancedMaterialEffectInstance& m, float r, float g, float b)
{
    m.AmbientColor({0.0f, 0.0f, 0.0f});
    m.DiffuseColor({r, g, b});
}

// A quad facing the viewer, in the uber-advanced vertex layout.
void AddQuad(VertexBufferBuilder& vb, float x0, float x1, float y0, float y1)
{
    // The corners run around the quad, so the triangles 0, 1, 2 and 0, 2, 3 share the diagonal
    // from corner 0 to corner 2. Each quad adds four vertices.
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
    {
        // Starts with the position at depth 0.5 and the normal along -z, towards the viewer. The
        // 14 floats must match the vertex layout the builder was given.
        const float v[14] = {c[0], c[1], 0.5f, 0, 0, -1, 1, 1, 1, 1, 0, 0, 0, 0};
        vb.AddVertices(1, v);
    }
}

const float* MaterialRecord(AStructuredBuffer& buffer, int index)
{
    // The step is in floats, not bytes, because the cast comes first: record 1 starts
    // kRecordFloats floats in. Floats 4 to 6 of a record hold the diffuse colour. The index must
    // lie within the buffer.
    return reinterpret_cast<const float*>(buffer.Data()) + index * kRecordFloats;
}
} // namespace

TEST(MultiDrawMaterialTest, MaterialsKeepTheirIndicesAndRefuseWhatTheyCannotHold)
{
    // The device services stop again however the test ends.
    struct Services
    {
        Services() { Sys::Initialize(); }
        ~Services() { Sys::Shutdown(); }
    } services;
    {
        // The inner block ends before services does, so the device, materials and buffers are
        // released before Shutdown, even when a failed ASSERT returns early.
        Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
        Vyx::Objects::AutoPtr<MultiDrawCorvelMaterialEffectInstance> multi =
            NewInstanceOf<MultiDrawCorvelMaterialEffectInstance>(*device, u"Stock_MultiDrawCorvelMaterial");
        ASSERT_NE(multi.Get(), nullptr);
        Vyx::Objects::AutoPtr<UberAdvancedMaterialEffectInstance> red =
            NewInstanceOf<UberAdvancedMaterialEffectInstance>(*device, u"Stock_UberAdvancedMaterial");
        ASSERT_NE(red.Get(), nullptr);
        Colour(*red, 1, 0, 0);

        // Without a buffer nothing is taken.
        EXPECT_FALSE(multi->CanAdd(red));
        EXPECT_EQ(multi->AddSourceEffect(red), -1);
        EXPECT_EQ(multi->AddDefaultEffect(), -1);
        // Room for a single element is less than the full capacity, so the material refuses this
        // buffer.
        Vyx::Objects::AutoPtr<AStructuredBuffer> small = static_cast<AStructuredBuffer*>(
            Sys::Caches()->Buffers().Acquire(nullptr, 1, 336, nullptr, 257, 4, 4, true));
        EXPECT_FALSE(multi->MaterialBuffer(small));

        Vyx::Objects::AutoPtr<Vyx::Objects::ARefCounted> held = NewMaterialBuffer();
        ASSERT_TRUE(multi->MaterialBuffer(held));
        AStructuredBuffer& buffer = *multi->MaterialBuffer();
        EXPECT_EQ(multi->AddDefaultEffect(), 0);
        // The default material has one record, at index 0; asking again returns it and uses up no
        // further place.
        EXPECT_EQ(multi->AddDefaultEffect(), 0);
        const uint64_t before = buffer.Revision();
        EXPECT_EQ(multi->AddSourceEffect(red), 1);
        // A higher revision shows that the add wrote to the buffer.
        EXPECT_GT(buffer.Revision(), before);
        EXPECT_FLOAT_EQ(MaterialRecord(buffer, 1)[4], 1.0f);
        EXPECT_FLOAT_EQ(MaterialRecord(buffer, 1)[5], 0.0f);
        // Adding red leaves the default's record alone, with its own diffuse red of 0.8.
        EXPECT_FLOAT_EQ(MaterialRecord(buffer, 0)[4], 0.8f);
        // Added again, the source keeps its index and its record follows its values.
        Colour(*red, 0, 0, 1);
        EXPECT_EQ(multi->AddSourceEffect(red), 1);
        EXPECT_FLOAT_EQ(MaterialRecord(buffer, 1)[4], 0.0f);
        EXPECT_FLOAT_EQ(MaterialRecord(buffer, 1)[6], 1.0f);
        // Other materials are not the multi-draw material's to draw.
        Vyx::Objects::AutoPtr<EffectInstance> solid = Solid(*device, 1, 1, 1);
        EXPECT_FALSE(multi->CanAdd(solid));

        // The buffer holds 400 materials, the default one among them.
        std::vector<Vyx::Objects::AutoPtr<UberAdvancedMaterialEffectInstance>> more;
        // The count is 2 here, the default and red, so the new materials take indices 2 to 399.
        // The vector keeps them alive while the full buffer is tested.
        for (int i = multi->MaterialCount(); i < MultiDrawCorvelMaterialEffectInstance::kMaterialCapacity;
             ++i)
        {
            more.emplace_back(
                NewInstanceOf<UberAdvancedMaterialEffectInstance>(*device, u"Stock_UberAdvancedMaterial"));
            ASSERT_EQ(multi->AddSourceEffect(more.back()), i);
        }
        Vyx::Objects::AutoPtr<UberAdvancedMaterialEffectInstance> extra =
            NewInstanceOf<UberAdvancedMaterialEffectInstance>(*device, u"Stock_UberAdvancedMaterial");
        EXPECT_FALSE(multi->CanAdd(extra));
        EXPECT_EQ(multi->AddSourceEffect(extra), -1);
        // A full buffer turns away only newcomers: red already has record 1, so it can be added
        // again and the count stays the same.
        EXPECT_TRUE(multi->CanAdd(red));
        EXPECT_EQ(multi->AddSourceEffect(red), 1);
        EXPECT_EQ(multi->MaterialCount(), MultiDrawCorvelMaterialEffectInstance::kMaterialCapacity);
    }
}

TEST_F(GLDeviceTest, UberAdvancedMaterialDrawsItsDiffuseColour)
{
    Vyx::Objects::AutoPtr<UberAdvancedMaterialEffectInstance> material =
        NewInstanceOf<UberAdvancedMaterialEffectInstance>(Device(), u"Stock_UberAdvancedMaterial");
    ASSERT_NE(material.Get(), nullptr);
    Colour(*material, 1, 0.5f, 0);
    VertexBufferBuilder vb(material->RequiredVertexFormat());
    AddQuad(vb, -0.5f, 0.5f, -0.5f, 0.5f);
    IndexBufferBuilder ib(6, false);
    ib.AddTriangle(0, 1, 2);
    ib.AddTriangle(0, 2, 3);
    Vyx::Objects::AutoPtr<SimpleMesh> quad = Vyx::Objects::MakeShared<SimpleMesh>(
        Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer(), nullptr);
    Draw(quad, material);
    // The diffuse colour arrives unchanged: 1, 0.5, 0 becomes 255, 128, 0, where 0.5 * 255 = 127.5
    // is the reason for the tolerance.
    EXPECT_TRUE(IsColour(At(32, 32), 255, 128, 0, 2));
    // This pixel lies outside the quad and still shows the blue background.
    EXPECT_TRUE(IsColour(At(4, 4), 0, 0, 255));
}

// Two draws of one indirect mesh, each with the material its instance record
// names, show their own colours; the record is read through the draw's base
// instance.
TEST_F(GLDeviceTest, EachDrawOfAMultiDrawShowsTheMaterialItsRecordNames)
{
    Vyx::Objects::AutoPtr<MultiDrawCorvelMaterialEffectInstance> multi =
        NewInstanceOf<MultiDrawCorvelMaterialEffectInstance>(Device(), u"Stock_MultiDrawCorvelMaterial");
    ASSERT_NE(multi.Get(), nullptr);
    Vyx::Objects::AutoPtr<Vyx::Objects::ARefCounted> held = NewMaterialBuffer();
    ASSERT_TRUE(multi->MaterialBuffer(held));
    ASSERT_EQ(multi->AddDefaultEffect(), 0);
    Vyx::Objects::AutoPtr<UberAdvancedMaterialEffectInstance> red =
        NewInstanceOf<UberAdvancedMaterialEffectInstance>(Device(), u"Stock_UberAdvancedMaterial");
    Vyx::Objects::AutoPtr<UberAdvancedMaterialEffectInstance> green =
        NewInstanceOf<UberAdvancedMaterialEffectInstance>(Device(), u"Stock_UberAdvancedMaterial");
    Colour(*red, 1, 0, 0);
    Colour(*green, 0, 1, 0);
    const int redIndex = multi->AddSourceEffect(red);
    const int greenIndex = multi->AddSourceEffect(green);
    ASSERT_EQ(redIndex, 1);
    ASSERT_EQ(greenIndex, 2);

    VertexBufferBuilder vb(UberAdvancedMaterialEffectInstance::VertexLayout());
    AddQuad(vb, -0.9f, -0.1f, -0.5f, 0.5f);
    AddQuad(vb, 0.1f, 0.9f, -0.5f, 0.5f);
    IndexBufferBuilder ib(12, false);
    // Both quads use vertex numbers 0 to 3; the base vertex of each draw moves them to the right
    // quad.
    for (int q = 0; q < 2; ++q)
    {
        ib.AddTriangle(0, 1, 2);
        ib.AddTriangle(0, 2, 3);
    }
    AVertexFormat recordLayout;
    recordLayout.AddField(VertexField(eFieldInt1, 0x102, 0, 1));
    VertexBufferBuilder records(FormatCache::Acquire(recordLayout));
    // The right quad's draw comes first: the records, not the draw order, pick the materials.
    for (int index : {greenIndex, redIndex})
    {
        // The builder takes floats, so the integer's bits are passed through unchanged. Converting
        // the value instead would turn index 1 into 1.0f, whose bits read back as the integer
        // 1065353216.
        const float word = std::bit_cast<float>(index);
        records.AddVertices(1, &word);
    }
    AMultiDrawIndirectInventory draws(nullptr, true);
    // Six indices from index 6 with base vertex 4 give the right quad, and base instance 0 picks
    // the first record, green. The next draw takes the left quad from index 0 and vertex 0, with
    // record 1, red.
    draws.AddIndexedDraw(6, 1, 6, 4, 0);
    draws.AddIndexedDraw(6, 1, 0, 0, 1);
    Vyx::Objects::AutoPtr<MultiDrawIndirectMesh> mesh = Vyx::Objects::MakeShared<MultiDrawIndirectMesh>(
        Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer(),
        new MultiDrawInstanceBuffer(records.ToVertexBuffer()), draws);
    Draw(mesh, multi);
    EXPECT_TRUE(IsColour(At(16, 32), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(48, 32), 0, 255, 0));
    // The gap between the quads, from -0.1 to 0.1, keeps the background.
    EXPECT_TRUE(IsColour(At(32, 32), 0, 0, 255));

    // A material changed and added again shows at the next draw.
    Colour(*red, 1, 1, 0);
    // The record is rewritten in place under the same index, so the instance records and the mesh
    // can be used again as they are.
    ASSERT_EQ(multi->AddSourceEffect(red), redIndex);
    // The quads are drawn again at the same depth, so the old depth must go first; the colours are
    // simply drawn over.
    Device().Clear(eClearDepth, nullptr, 1.0f, 0);
    Draw(mesh, multi);
    EXPECT_TRUE(IsColour(At(16, 32), 255, 255, 0));
    EXPECT_TRUE(IsColour(At(48, 32), 0, 255, 0));
}

} // namespace DeviceTests
