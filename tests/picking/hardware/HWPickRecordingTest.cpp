/*
 * Runs the hardware pick stage on a recording device, so that draw calls, restored buffers and
 * failed read-backs can be checked without a graphics context. A test first calls Make with a
 * device class name, which selects the path the stage takes, then runs Pick and reads the device's
 * draws or log. The effect test needs no stage: it sets values on an effect instance and compares
 * the specialization keys they give.
 */
#include "picking/hardware/HWSelectionEffect.h"
#include "picking/hardware/HWSelectionEffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "tests/picking/hardware/HWPickGLSupport.h"

namespace HWPickTests
{
// The hardware stage on a recording device, which draws nothing and reads no
// pixels back, under a class name of the test's choice.
class HWPickRecordingTest : public ::testing::Test
{
protected:
    // Starts just the toolkit. Device and stage wait for Make, because their class name differs
    // between tests.
    void SetUp() override { ASSERT_TRUE(Vyx::Graphics::GFXToolkit::Initialize()); }
    void TearDown() override
    {
        // Released in the reverse order of Make: the stage was built on the owner, and both on the
        // device. The pipeline and the toolkit end after them.
        stage = nullptr;
        owner = nullptr;
        device = nullptr;
        APipeline::Terminate();
        Vyx::Graphics::GFXToolkit::Shutdown();
    }
    // Has to come before Pick in each test, as stage and camera are null until then.
    void Make(const wchar* className)
    {
        device = new RecordingDevice(className);
        owner = new ListOwner(device.Get());
        owner->Initialize(false);
        stage = new HWPickBufferStage(owner.Get(), device.Get());
        stage->Initialize(false);
        hits.Creator(&creator);
        owner->Hits(&hits);
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(float(kWidth), float(kHeight), 1.0f, 50.0f, true));
        camera = Objects::MakeShared<ARenderCamera>(view, projection);
    }
    // Sets no window size on the region, so each test gives its region one before the call.
    void Pick(PickScene& scene, ISelectionRegion& region, SelectionContext& context)
    {
        world = scene.World();
        stage->Arguments()[Vyx::Graphics::StageNames::World()]->AsWorld(&world);
        stage->Arguments()[Vyx::Graphics::StageNames::Camera()]->AsCamera(camera.Get());
        context.hardwarePicking = true;
        stage->SelectObjects(&region, &context);
    }

    AutoPtr<RecordingDevice> device;
    AutoPtr<ListOwner> owner;
    AutoPtr<HWPickBufferStage> stage;
    Vyx::Graphics::GFXIntersectionCreator creator;
    IIntersectionList hits;
    AutoPtr<ARenderCamera> camera;
    ListWorld world{nullptr, 0, 0};
};

TEST_F(HWPickRecordingTest, AFailedReadBackIsReportedAndGivesNoHits)
{
    Make(u"RecordingDevice");
    PickScene scene;
    // Covers the whole window. An empty hit list can then not come from a region that missed the
    // geometry.
    scene.Quad(0, 0, 640, 480);
    AutoPtr<RectangleRegion> region(new RectangleRegion({10, 10}, {20, 20}));
    region->WindowSize({float(kWidth), float(kHeight)});
    ErrorCapture errors;
    // Both modes run on the same stage, which also shows that one failed read-back does not stop
    // the next query from drawing.
    for (int mode : {3, 1})
    {
        SCOPED_TRACE(mode);
        SelectionContext context;
        context.mode = static_cast<Vyx::Devices::ESelectionMode>(mode);
        context.keepPickBuffer = true;
        Pick(scene, *region, context);
        EXPECT_EQ(hits.Count(), 0);
        // Two layers are checked: the buffer object exists because keepPickBuffer was set, but the
        // pixel pointer inside it is null.
        ASSERT_NE(stage->PickBuffer(), nullptr);
        EXPECT_EQ(stage->PickBuffer()->PickBuffer(), nullptr);
        EXPECT_EQ(stage->RecordGrid()->Count(), 1) << "the item was drawn";
    }
    // At least one report for each of the two queries.
    EXPECT_GE(errors.Count("Fail to get the mappable surface."), 2);
}

// The Direct3D 9 device has no primitive index in its pixel stage: at a
// primitive level each item is drawn unindexed with its primitive index in its
// vertices, and its own buffers are back afterwards; the rasterizer state
// comes back too.
TEST_F(HWPickRecordingTest, Direct3D9DrawsPrimitiveIdsFromAnUnindexedCopy)
{
    Make(u"VirtualDeviceDx9");
    PickScene scene;
    // Four vertices and six indices: the triangles 0 1 2 and 0 2 3 share two corners, which an
    // unindexed draw has to repeat.
    GeometryNode* node = scene.Add(Mesh(Objects::EPRIMITIVE_TRIANGLELIST,
                                        {WorldX(10), WorldY(10), 0, WorldX(20), WorldY(10), 0, WorldX(20),
                                         WorldY(20), 0, WorldX(10), WorldY(20), 0},
                                        {0, 1, 2, 0, 2, 3}));
    auto* mesh = static_cast<SimpleMesh*>(node->RenderGeometry()->GetInterface(SimpleMesh::InterfaceID()));
    // Both addresses are taken before the query, because the check afterwards is for the same
    // buffer objects and not for equal contents.
    AVertexBuffer* vertices = mesh->VertexBuffer();
    AIndexBuffer* indices = mesh->IndexBuffer();
    // A copy by value, so changes the device makes during the query do not reach it.
    const ARasterizerState before = device->RasterizerState();
    AutoPtr<RectangleRegion> region(new RectangleRegion({10, 10}, {20, 20}));
    region->WindowSize({float(kWidth), float(kHeight)});
    SelectionContext context;
    context.level = eLevelFace;
    // Drops what was recorded before, so that the single draw expected below belongs to the query.
    device->ClearLog();
    Pick(scene, *region, context);
    std::vector<RecordingDevice::DrawRecord> draws = device->Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Two triangles with three corners each. Corners 0 and 2 belong to both triangles and would
    // need two ids at once, so the copy writes them twice.
    EXPECT_EQ(draws[0].vertexCount, 6);
    EXPECT_EQ(draws[0].indexCount, 0);
    // Drawn by the specialization that reads ids from the vertices.
    ASSERT_NE(draws[0].effect, nullptr);
    bool vertexColours = false;
    for (const EffectMacroText& m : draws[0].effect->Macros())
        vertexColours = vertexColours || m.name == "VERTEX_COLORS";
    EXPECT_TRUE(vertexColours);
    EXPECT_EQ(mesh->VertexBuffer(), vertices);
    EXPECT_EQ(mesh->IndexBuffer(), indices);
    EXPECT_EQ(device->RasterizerState(), before);
}

TEST(HWSelectionEffect, KeysFollowTheInstanceValuesAndResetKeepsTheLevel)
{
    ASSERT_TRUE(Vyx::Graphics::GFXToolkit::Initialize());
    {
        // The block releases instance, effect and device before Shutdown is called.
        AutoPtr<RecordingDevice> device(new RecordingDevice(u"VirtualDeviceGLCore"));
        AutoPtr<Vyx::Graphics::HWSelectionEffect> effect(new Vyx::Graphics::HWSelectionEffect(*device));
        AutoPtr<EffectInstance> made(effect->NewInstance());
        // Borrowed from made, which must stay alive as long as instance is used.
        auto* instance = static_cast<Vyx::Graphics::HWSelectionEffectInstance*>(
            made->GetInterface(Vyx::Graphics::HWSelectionEffectInstance::InterfaceID()));
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(made->GetInterface(Vyx::Graphics::IHWSelectionEffectInstance::InterfaceID()), nullptr);
        EXPECT_EQ(effect->MacroNames().size(), 22u);
        // The flags and the slot go into the instance, and first and second are the two words
        // expected in the key. The first words are 1042, 4118 and 392. From the first row to the
        // second, the simple flag and slot 3 add bit 2 and turn bit 10 into bit 12. The third row
        // has slot 1 as well but is not instanced, and bit 10 is absent.
        struct Case
        {
            bool face, instanced, simple, background, ccw;
            int slot;
            uint64_t first, second;
        } cases[] = {
            {true, true, false, false, false, 1, (1u << 1) | (1u << 4) | (1u << 10), 7},
            {true, true, true, false, false, 3, (1u << 1) | (1u << 2) | (1u << 4) | (1u << 12), 7},
            {false, false, false, true, true, 1, (1u << 3) | (1u << 7) | (1u << 8), 5},
        };
        for (const Case& c : cases)
        {
            // Clears what the row before has set. Reset keeps the level, so the two calls after it
            // set both level flags outright.
            instance->Reset();
            instance->ObjectLevelSelection(!c.face);
            instance->FaceLevelSelection(c.face);
            instance->InstancedFlag(c.instanced);
            instance->UseSimpleInstancedDraw(c.simple);
            instance->UseBackgroundColor(c.background);
            instance->FrontIsCCW(c.ccw);
            // This check also does work: the call sets the slot that the key below depends on.
            EXPECT_EQ(instance->StartTexcoord(c.slot), c.slot);
            const Vyx::Graphics::HWSelectionKey key = instance->ComputeSpecializationKey();
            EXPECT_EQ(key.first, c.first);
            EXPECT_EQ(key.second, c.second);
        }
        // Level and primitive base are both changed before Reset, so that one is seen to survive
        // it and the other to go from 40 back to 0.
        instance->FaceLevelSelection(true);
        instance->RenderItemPrimitiveBase(40);
        instance->Reset();
        EXPECT_TRUE(instance->FaceLevelSelection());
        EXPECT_EQ(instance->RenderItemPrimitiveBase(), 0);
        EXPECT_EQ(instance->StartTexcoord(), 1);
        EXPECT_FALSE(instance->InstancedFlag());
    }
    Vyx::Graphics::GFXToolkit::Shutdown();
}
} // namespace HWPickTests

namespace HWPickTests
{
// At object level the Direct3D 9 device gets each instance's index in a copy
// of the instance buffer; the mesh's own buffer is back after the pass.
TEST_F(HWPickRecordingTest, Direct3D9DrawsInstancesFromACopyThatCarriesTheirIndex)
{
    // The class name puts the stage on its Direct3D 9 path, although the recording device draws
    // nothing.
    Make(u"VirtualDeviceDx9");
    // One instance record is eight floats, with the second field starting at float 4. The 24
    // floats below are three records: four ones, then an x offset of 0, 40 or 80.
    AVertexFormat layout;
    layout.AddField(VertexField(eFieldFloat4, 0x102, 0, 1));
    layout.AddField(VertexField(eFieldFloat4, 0x202, 4, 2));
    VertexBufferBuilder records(FormatCache::Acquire(layout));
    const float data[24] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 40, 0, 0, 0, 1, 1, 1, 1, 80, 0, 0, 0};
    records.AddVertices(3, data);
    // Holds the plain mesh while the instanced mesh uses its vertex buffer.
    AutoPtr<IRenderGeom> quad(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, QuadXYZ(100, 100, 120, 120)));
    auto* simple = static_cast<SimpleMesh*>(quad.Get());
    PickScene scene;
    auto* mesh = new InstancedMesh(
        Objects::EPRIMITIVE_TRIANGLELIST, simple->VertexBuffer(), nullptr,
        new ScaleAndOffsetInstanceBuffer(records.ToVertexBuffer(device.Get(), 0, 0, 4, true)));
    scene.Add(mesh);
    // Remembered to prove that the very same instance buffer is back, not an equal one.
    BaseInstanceBuffer* own = mesh->InstanceBuffer();
    AutoPtr<RectangleRegion> region(new RectangleRegion({100, 100}, {200, 120}));
    region->WindowSize({float(kWidth), float(kHeight)});
    SelectionContext context;
    device->ClearLog();
    Pick(scene, *region, context);
    bool drawnWithThree = false;
    // Looks for a log line that starts with DrawMesh and names three instances; rfind with
    // position 0 matches only at the start of the line.
    for (const std::string& line : device->Log())
        drawnWithThree =
            drawnWithThree || (line.rfind("DrawMesh", 0) == 0 && line.find(" x3") != std::string::npos);
    EXPECT_TRUE(drawnWithThree);
    EXPECT_EQ(mesh->InstanceBuffer(), own);
    // A single item was drawn, yet each of its three instances has a record.
    EXPECT_EQ(stage->RecordGrid()->Count(), 3);
}
} // namespace HWPickTests
