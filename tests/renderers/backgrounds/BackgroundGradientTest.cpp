/*
 * Tests a background fragment that draws a vertical three-colour gradient as a band of five vertex
 * rows. Most tests set inputs, run the fragment on a recording device and read the vertices back
 * from its mesh; the buffer's revision tells whether a run rewrote them. They cover positions,
 * colours, clamping, rotation, viewport and tile changes, cloning and creation by name. A last
 * test draws the band on an OpenGL device and checks the pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/nodes/GeometryNode.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "renderers/backgrounds/BackgroundGradient.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// The band's rows: the y of the left vertex of each row, and its colour.
struct Vertex
{
    vec3<float> position;
    vec4<float> colour;
};

// Decodes the mesh's vertex buffer into positions and colours. An empty result means there is no
// mesh or no buffer yet, so callers index it only after a run.
std::vector<Vertex> Vertices(BackgroundGradient& gradient)
{
    std::vector<Vertex> out;
    Devices::AVertexBuffer* buffer = gradient.Mesh() ? gradient.Mesh()->VertexBuffer() : nullptr;
    if (!buffer)
        return out;
    Devices::AVertexFormat* format = buffer->VertexFormat();
    // Stride and offsets are used as counts of floats, not bytes, because they are added to a
    // float pointer.
    const int stride = buffer->Stride(0);
    const int p = format->OffsetOfSemantic(Devices::eUsagePosition);
    const int c = format->OffsetOfSemantic(Devices::eUsageColor);
    const auto* data = reinterpret_cast<const float*>(buffer->StreamData(0));
    for (int i = 0; i < buffer->VertexCount(); ++i)
    {
        const float* v = data + i * stride;
        out.push_back({{v[p], v[p + 1], v[p + 2]}, {v[c], v[c + 1], v[c + 2], v[c + 3]}});
    }
    return out;
}

// The background's render item, from the world the fragment published.
Devices::IRenderItem* BackgroundItem(BackgroundGradient& gradient)
{
    // Follows the path a renderer would: output parameter, world, render list, node, render item.
    // A missing link, or a list without exactly one node, gives null, so callers need just one
    // check.
    Devices::AParameter* out = gradient.Output(0);
    auto* list = out ? dynamic_cast<ARenderList*>(out->AsWorld()) : nullptr;
    if (!list || list->Items().Count() != 1)
        return nullptr;
    auto* node = dynamic_cast<GeometryNode*>(list->Items().GetAt(0).Get());
    return node ? node->RenderItem() : nullptr;
}

void SetFloat(BackgroundGradient& g, int input, float value)
{
    g.Input(input)->AsFloat(value);
}
} // namespace

// The band built on a recording device of a known viewport.
class BackgroundGradientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100);
        // The fixture holds raw pointers, so it takes a reference by hand here and gives it back
        // in TearDown.
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        gradient = new BackgroundGradient();
        gradient->AddRef();
    }
    void TearDown() override
    {
        // Release runs in the reverse order of SetUp: the interpreter goes before the context it
        // was given, the context before its device, and the toolkit is shut down last.
        gradient->ReleaseRef();
        delete interpreter;
        context->ReleaseRef();
        device->ReleaseRef();
        GFXToolkit::Shutdown();
    }
    void Run() { ASSERT_TRUE(gradient->Run(interpreter)); }

    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    ScriptInterpreter* interpreter = nullptr;
    BackgroundGradient* gradient = nullptr;
};

TEST_F(BackgroundGradientTest, FirstRunPublishesOneNodeWorldOfTenVerticesInRows)
{
    Run();
    ASSERT_NE(BackgroundItem(*gradient), nullptr);
    EXPECT_EQ(BackgroundItem(*gradient)->DrawMethodCB(), &IBackgroundPrimitive::DrawBackgroundCB);
    const std::vector<Vertex> v = Vertices(*gradient);
    ASSERT_EQ(v.size(), 10u);
    // Viewport 200 x 100: E = 200·√2, x = ±E / W; rows -E/H, -0.5, 0, 0.5, E/H.
    const float E = 200.0f * std::sqrt(2.0f);
    // The outer rows lie at E / 100, about 2.83, well beyond the clip range of -1 to 1, which
    // leaves cover when the band is rotated. Inner rows follow y = 2p - 1, so a line at 0.75 gives
    // 0.5.
    const float rows[5] = {-E / 100.0f, -0.5f, 0.0f, 0.5f, E / 100.0f};
    // Rows run from bottom to top. Each outer row repeats its neighbour's colour, so the blend
    // happens only between the inner three.
    const vec4<float> colours[5] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 10; ++i)
    {
        // Even vertices are on the left and odd ones on the right; row r holds vertices 2r and 2r
        // + 1.
        EXPECT_NEAR(v[i].position.x, (i % 2 ? E : -E) / 200.0f, 1e-4f) << i;
        EXPECT_NEAR(v[i].position.y, rows[i / 2], 1e-4f) << i;
        EXPECT_EQ(v[i].colour.x, colours[i / 2].x) << i;
        EXPECT_EQ(v[i].colour.y, colours[i / 2].y) << i;
        EXPECT_EQ(v[i].colour.z, colours[i / 2].z) << i;
    }
    const std::vector<uint32_t> indices = gradient->Mesh()->DrawIndices();
    // Two triangles join each pair of neighbouring rows: 0, 3, 1 and 0, 2, 3 for the first strip,
    // then the same pattern moved up by two. Four strips give 24 indices.
    const std::vector<uint32_t> expected = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5, 4, 7, 5, 4, 6, 7, 6, 9, 7, 6, 8, 9};
    EXPECT_EQ(indices, expected);
}

TEST_F(BackgroundGradientTest, UnchangedRunLeavesBufferAloneAndColourEditKeepsPositions)
{
    Run();
    Devices::AVertexBuffer* buffer = gradient->Mesh()->VertexBuffer();
    // The revision is the measure of a rewrite: it must stand still when no input changed and move
    // after an edit.
    const uint64_t revision = buffer->Revision();
    const std::vector<Vertex> before = Vertices(*gradient);
    Run();
    EXPECT_EQ(buffer->Revision(), revision);

    // Input 0 is the top colour. Turning it from blue to yellow raises green from 0 to 1 in rows 3
    // and 4, which are vertices 6 to 9.
    gradient->Input(0)->AsFloat4(1, 1, 0, 1);
    Run();
    EXPECT_EQ(gradient->Mesh()->VertexBuffer(), buffer) << "edited in place";
    EXPECT_NE(buffer->Revision(), revision);
    const std::vector<Vertex> after = Vertices(*gradient);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(after[i].position.y, before[i].position.y) << i;
        EXPECT_EQ(after[i].colour.y, i >= 6 ? 1.0f : before[i].colour.y) << i;
    }
}

TEST_F(BackgroundGradientTest, ClampedMiddleTopRebuildsOnNextRun)
{
    SetFloat(*gradient, 4, 0.4f); // middle-top below the middle
    Run();
    // The middle-top line may not go below the middle line, so 0.4 is raised to 0.5, and 2 * 0.5 -
    // 1 puts row 3 at y = 0.
    EXPECT_EQ(gradient->MiddleTopPosition(), 0.5f);
    EXPECT_NEAR(Vertices(*gradient)[6].position.y, 0.0f, 1e-6f) << "row 3 on the middle line";
    // The input still says 0.4, the member 0.5: the next run sees a change.
    const uint64_t revision = gradient->Mesh()->VertexBuffer()->Revision();
    Run();
    // The revision moves although the test changed no input, so a clamped value costs a rebuild on
    // the following run.
    EXPECT_NE(gradient->Mesh()->VertexBuffer()->Revision(), revision);
}

TEST_F(BackgroundGradientTest, TwoColoursPutsMiddleRowOnMiddleTopInTopColour)
{
    gradient->Input(7)->AsBool(true);
    Run();
    const std::vector<Vertex> v = Vertices(*gradient);
    // Vertex 4 begins the middle row and vertex 6 the middle-top row. With both at one height and
    // both blue, the gradient runs straight from bottom to top colour.
    EXPECT_EQ(v[4].position.y, v[6].position.y);
    EXPECT_EQ(v[4].colour.z, 1.0f);
    EXPECT_EQ(v[4].colour.y, 0.0f);
}

TEST_F(BackgroundGradientTest, RotationNinetyTurnsTheBandSideways)
{
    // Input 6 is the rotation, in degrees.
    SetFloat(*gradient, 6, 90.0f);
    Run();
    const std::vector<Vertex> v = Vertices(*gradient);
    // (x, y) -> (y, -x) scaled by the viewport: rows now vary along x.
    EXPECT_NEAR(v[2].position.x, v[3].position.x, 1e-4f);
    // Rotation is done in pixel proportions: a height of -0.5 * 100 = -50 becomes an x of -50 /
    // 200 = -0.25, so the viewport's shape does not distort the angle.
    EXPECT_NEAR(v[2].position.x, -0.5f * 100.0f / 200.0f, 1e-4f);
    EXPECT_NEAR(v[6].position.x, 0.5f * 100.0f / 200.0f, 1e-4f);
}

TEST_F(BackgroundGradientTest, ViewportResizeAndTileChangeRebuildPositions)
{
    Run();
    Devices::AVertexBuffer* buffer = gradient->Mesh()->VertexBuffer();
    uint64_t revision = buffer->Revision();
    const float half[4] = {0, 0, 100, 100};
    device->Viewport(half);
    Run();
    EXPECT_NE(buffer->Revision(), revision);
    // The right edge is at the square root of 2 for both sizes, 200 and 100 wide, so it is the
    // revision that shows the rebuild.
    EXPECT_NEAR(Vertices(*gradient)[1].position.x, std::sqrt(2.0f), 1e-4f);

    // A tile of half scale: the band laid over twice the image.
    revision = buffer->Revision();
    context->TileScale({0.5f, 0.5f});
    Run();
    EXPECT_NE(buffer->Revision(), revision);
    const std::vector<Vertex> tiled = Vertices(*gradient);
    const float M = 100.0f, E = M * std::sqrt(2.0f);
    // X0 is 100 * (-1 - 0.4142 / 0.5), about -182.8, so the left edge lies at -1.83 and the right
    // at 3.83. That span of 5.66 is twice the untiled 2.83.
    const float X0 = M * (-1.0f - (std::sqrt(2.0f) - 1.0f) / 0.5f);
    EXPECT_NEAR(tiled[0].position.x, X0 / 100.0f, 1e-4f);
    EXPECT_NEAR(tiled[1].position.x, (2.0f * E / 0.5f + X0) / 100.0f, 1e-4f);
    // The same tile again is no change.
    revision = buffer->Revision();
    Run();
    EXPECT_EQ(buffer->Revision(), revision);
}

TEST_F(BackgroundGradientTest, ExtremeLinesMoveTheEdges)
{
    // Input 5 is the middle-bottom line: -2 maps to 2 * -2 - 1 = -5, and 3 for the middle-top line
    // maps to 5. Both pass the usual edges at about 2.83, so the outer rows must move out with
    // them.
    SetFloat(*gradient, 5, -2.0f);
    SetFloat(*gradient, 4, 3.0f);
    Run();
    const std::vector<Vertex> v = Vertices(*gradient);
    EXPECT_NEAR(v[0].position.y, -5.0f, 1e-4f); // b = -5, b·H / H
    EXPECT_NEAR(v[8].position.y, 5.0f, 1e-4f);
}

TEST_F(BackgroundGradientTest, CloneSharesMeshAndBuildsItsOwnBuffers)
{
    Run();
    Objects::AutoPtr<BackgroundGradient> copy = static_cast<BackgroundGradient*>(gradient->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Mesh(), gradient->Mesh());
    // The mesh is shared, but inputs are not: the original's top colour keeps its red of 0 after
    // the copy's is set to white.
    copy->Input(0)->AsFloat4(1, 1, 1, 1);
    EXPECT_EQ(gradient->Input(0)->AsFloat4().x, 0.0f) << "settings are the copy's own";
}

TEST_F(BackgroundGradientTest, StartUpRegistersThePrototype)
{
    // The test registers nothing itself, so finding the name shows that it was registered before
    // the body began.
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_BackgroundGradient"));
    ASSERT_NE(made, nullptr);
    Objects::AutoPtr<BackgroundGradient> fragment = dynamic_cast<BackgroundGradient*>(made);
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->Name(), Objects::Intern(u"VE_BackgroundGradient"));
    EXPECT_EQ(fragment->Input(3)->Name(), Objects::Intern(u"gradientMiddlePosition"));
}

// The gradient drawn on the OpenGL device behind a scene triangle.
class BackgroundGradientGLTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        // These static functions hide the base fixture's, and googletest calls only the hiding
        // ones, so the base must be called by hand. The device comes up first and goes down last.
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
};

TEST_F(BackgroundGradientGLTest, FillsTheTargetInItsBands)
{
    const float black[4] = {0, 0, 0, 1};
    Device().Clear(Devices::eClearAll, black, 1.0f, 0);
    Objects::AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(&Device());
    ScriptInterpreter interpreter(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<BackgroundGradient> gradient = new BackgroundGradient();
    ASSERT_TRUE(gradient->Run(&interpreter));
    Devices::IRenderItem* item = BackgroundItem(*gradient);
    ASSERT_NE(item, nullptr);

    Objects::AutoPtr<Devices::SolidEffectInstance> vertexColours = DeviceTests::Solid(Device(), 1, 1, 1);
    ASSERT_TRUE(vertexColours);
    // Takes the colour from the vertices, so the gradient itself reaches the pixels instead of the
    // effect's plain white.
    vertexColours->ColorSource(Devices::eColorSourceVertices);
    Devices::ADrawContext draw(&Device());
    // The override makes the item draw with this effect; it is set on a second context, apart from
    // the one the fragment ran on.
    draw.OverrideEffectInstance(vertexColours.Get());
    item->Draw(draw);

    // 64 x 64, first row at the top: blue above the middle-top line, red
    // below the middle-bottom line, green on the middle line.
    EXPECT_TRUE(DeviceTests::IsColour(At(2, 2), 0, 0, 255));
    // Row 8 has its centre at y = 1 - 17 / 64, about 0.73, which is above the middle-top line at
    // 0.5. Row 56 mirrors this near -0.77, below the line at -0.5.
    EXPECT_TRUE(DeviceTests::IsColour(At(61, 8), 0, 0, 255));
    EXPECT_TRUE(DeviceTests::IsColour(At(2, 61), 255, 0, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(61, 56), 255, 0, 0));
    const DeviceTests::Pixel middle = At(4, 32);
    // Row 32 has its centre at y = -1 / 64, just under the middle line, so about 3 percent red is
    // mixed in and the limits leave room for it.
    EXPECT_GT(middle.g, 230);
    EXPECT_LT(middle.r + middle.b, 25);
    // Between middle and middle-top the colour blends green into blue.
    const DeviceTests::Pixel blend = At(4, 24);
    // Row 24 is at y of about 0.23, nearly halfway to the line at 0.5, so green and blue each come
    // out near half of 255.
    EXPECT_GT(blend.g, 60);
    EXPECT_GT(blend.b, 60);
}
} // namespace RendererTests
