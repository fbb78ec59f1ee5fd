/*
 * Draws small meshes through the GL device and reads single pixels back to check geometry, state,
 * effects, targets and cameras. A test builds a mesh with MakeMesh or a vertex builder, pairs it
 * with an effect and draws it, then compares pixels with IsColour. Blue is the clear colour, so a
 * blue pixel means that nothing was drawn there. Pixels count from the top left while NDC y points
 * up, and a test that draws twice clears in between when old pixels could hide the result.
 * ReportCapture collects what the device reports when it refuses a call.
 */
#include <string>
#include <utility>

#include "platform/devices/cameras/JitteredCamera.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/model/AMemoryMonitor.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST_F(GLDeviceTest, AnswersItsClassNameAndRendersOnMesa)
{
    EXPECT_EQ(Device().ClassName(), Vyx::Objects::Intern(u"VirtualDeviceGLCore"));
    EXPECT_TRUE(Device().Caps().multiThreadedTraversal);
    // The pixel arithmetic of the drawing tests rests on this width: one pixel is 1/32 in NDC.
    EXPECT_EQ(Device().RenderTarget(0)->Width(), 64);
    EXPECT_EQ(Device().RenderTarget(0)->Kind(), eTargetPresentable);
}

TEST(GLDeviceSizeTest, SizesThatAreNotPositiveAreRefusedSayingSo)
{
    // Both sides zero, one side zero and one side negative: a single bad side is enough for a
    // refusal.
    const std::pair<int, int> sizes[] = {{0, 0}, {64, 0}, {-1, 48}};
    for (const auto& [width, height] : sizes)
    {
        // A fresh capture per size lets the count of one report belong to this call alone.
        ReportCapture capture;
        EXPECT_EQ(VirtualDeviceGLCore::Create(width, height), nullptr);
        ASSERT_EQ(capture.reports.size(), 1u);
        EXPECT_NE(capture.Joined().find("must be positive"), std::string::npos) << capture.Joined();
        // The first text of the report names the call with its arguments, for example
        // "VirtualDeviceGLCore::Create(-1, 48)".
        EXPECT_EQ(Vyx::OS::Utf16ToUtf8(capture.reports[0].texts[0]), "VirtualDeviceGLCore::Create(" +
                                                                         std::to_string(width) + ", " +
                                                                         std::to_string(height) + ")");
    }
}

TEST_F(GLDeviceTest, TriangleShowsItsColourInsideAndTheClearColourOutside)
{
    // A triangle covering the upper-left half of the target (NDC y up = top rows).
    IRenderGeom* tri =
        MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f});
    Draw(tri, Solid(Device(), 1, 0, 0));
    // The triangle covers the points with y >= x. Pixel (4, 8) has its centre at about (-0.86,
    // 0.73), which is inside; (60, 56) is at about (0.89, -0.77), which is outside.
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));   // near the top-left corner
    EXPECT_TRUE(IsColour(At(60, 56), 0, 0, 255)); // bottom-right stays clear
}

} // namespace DeviceTests

namespace DeviceTests
{

// One primitive with a pixel it must cover and one it must not. The second pixel catches a
// primitive type that is mapped wrongly and fills too much.
struct PrimitiveCase
{
    const char* name;
    Vyx::Objects::EPrimitiveType type;
    std::vector<float> xyz;
    int insideX, insideY;   // a pixel the primitive covers
    int outsideX, outsideY; // a pixel it leaves alone
};

class GLPrimitiveTest : public GLDeviceTest, public ::testing::WithParamInterface<PrimitiveCase>
{
};

TEST_P(GLPrimitiveTest, CoversItsPixelsAndLeavesTheRest)
{
    const PrimitiveCase& c = GetParam();
    // Pixel centres of a 64 x 64 target: x = -1 + (i + 0.5) / 32.
    Draw(MakeMesh(c.type, c.xyz), Solid(Device(), 0, 1, 0));
    EXPECT_TRUE(IsColour(At(c.insideX, c.insideY), 0, 255, 0)) << c.name;
    EXPECT_TRUE(IsColour(At(c.outsideX, c.outsideY), 0, 0, 255)) << c.name;
}

// Row 31 has its centre at y = 1 - 31.5 / 32 = 1/64, so the lines run through pixel centres and
// not along a pixel border, where coverage could go either way. The line strip follows that row to
// the middle and then turns down, and the triangle strip fills the lower-left quarter.
INSTANTIATE_TEST_SUITE_P(
    Primitives, GLPrimitiveTest,
    ::testing::Values(
        // A horizontal line through the centres of row 31 (NDC y = 1/64).
        PrimitiveCase{"line list",
                      Vyx::Objects::EPRIMITIVE_LINELIST,
                      {-1, 1.0f / 64, 0, 1, 1.0f / 64, 0},
                      10,
                      31,
                      10,
                      40},
        PrimitiveCase{"line strip",
                      Vyx::Objects::EPRIMITIVE_LINESTRIP,
                      {-1, 1.0f / 64, 0, 0, 1.0f / 64, 0, 0, -1, 0},
                      10,
                      31,
                      50,
                      10},
        // A point at the centre of pixel (16, 16): x = -1 + 16.5 / 32, y = 1 - 16.5 / 32.
        PrimitiveCase{"point list",
                      Vyx::Objects::EPRIMITIVE_POINTLIST,
                      {-1 + 16.5f / 32, 1 - 16.5f / 32, 0},
                      16,
                      16,
                      17,
                      16},
        PrimitiveCase{"triangle strip",
                      Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP,
                      {-1, 0, 0, -1, -1, 0, 0, 0, 0, 0, -1, 0},
                      8,
                      56,
                      40,
                      8}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info)
    {
        // GoogleTest allows only letters, digits and underscores in a parameter name, so "line
        // list" becomes "line_list". Two cases must not end up with the same name.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST_F(GLDeviceTest, NearerGeometryStaysInFrontWithTheDepthTestOn)
{
    // Both quads cover the whole target and differ only in z, where the smaller value is nearer.
    const std::vector<float> near = {-1, -1, 0.2f, -1, 1, 0.2f, 1, 1, 0.2f, 1, -1, 0.2f};
    const std::vector<float> far = {-1, -1, 0.8f, -1, 1, 0.8f, 1, 1, 0.8f, 1, -1, 0.8f};
    // The corners run bottom left, top left, top right, bottom right, and the two triangles share
    // the diagonal from corner 0 to corner 2.
    const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
    // Near first, far second: the far quad fails the depth test.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, near, quad), Solid(Device(), 1, 0, 0));
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, far, quad), Solid(Device(), 0, 1, 0));
    EXPECT_TRUE(IsColour(At(32, 32), 255, 0, 0));

    // With the depth test off the last one drawn wins.
    ADepthStencilState off;
    off.depthEnable = false;
    Device().SetDepthStencilState(off);
    // The depth buffer still holds 0.2 from the red quad, so a quad at 0.8 can show here only
    // because the test is off.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, far, quad), Solid(Device(), 0, 1, 0));
    EXPECT_TRUE(IsColour(At(32, 32), 0, 255, 0));
}

TEST_F(GLDeviceTest, DepthBufferReadsBackTheProjectedDepth)
{
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                  {-1, -1, 0.25f, -1, 1, 0.25f, 1, 1, 0.25f, 1, -1, 0.25f}, {0, 1, 2, 0, 2, 3}),
         Solid(Device(), 1, 1, 1));
    float depth[2] = {0, 0};
    ASSERT_TRUE(Device().ReadPixels(Device().DepthStencilTarget(), 10, 10, 2, 1, depth, sizeof(depth)));
    // The z of 0.25 has to arrive unchanged. GL's default mapping of clip z from -1..1 to 0..1
    // would store (0.25 + 1) / 2 = 0.625 instead.
    EXPECT_NEAR(depth[0], 0.25f, 1e-5f);
    EXPECT_NEAR(depth[1], 0.25f, 1e-5f);
}

TEST_F(GLDeviceTest, BlendingFollowsTheStateSetterAndIsRestored)
{
    StateSetter setter(&Device());
    // No state has been set on the setter yet, and CommitIfValid answers false.
    EXPECT_FALSE(setter.CommitIfValid(false));
    // With alpha 0.5 the result is half the source plus half the target: red 127.5 and blue 127.5.
    // The check below therefore allows a rounding difference of 2.
    setter.SourceBlend(0, eBlendSrcAlpha);
    setter.DestinationBlend(0, eBlendInvSrcAlpha);
    setter.SetBlendEnable(0, true);
    // The blended quad leaves no depth behind, so the second quad at the same z of 0.5 is not
    // tested against it.
    setter.DepthWriteEnable(false);
    setter.CommitNewStates();
    const std::vector<float> full = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, {0, 1, 2, 0, 2, 3}),
         Solid(Device(), 1, 0, 0, 0.5f));
    // Half red over the blue clear colour.
    EXPECT_TRUE(IsColour(At(32, 32), 128, 0, 127, 2));
    // Blend and depth state are both checked afterwards, because the setter changed both and has
    // to put both back.
    setter.RestorePreviousState();
    EXPECT_FALSE(Device().BlendState().targets[0].enable);
    EXPECT_TRUE(Device().DepthStencilState().depthWrite);
    // Opaque again after the restore.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, {0, 1, 2, 0, 2, 3}),
         Solid(Device(), 1, 0, 0, 0.5f));
    // With blending off the alpha of 0.5 no longer matters, and plain red replaces the mixed
    // colour.
    EXPECT_TRUE(IsColour(At(32, 32), 255, 0, 0));
}

TEST_F(GLDeviceTest, RegionClearAndViewportAddressPixelsFromTheTopLeft)
{
    const float red[4] = {1, 0, 0, 1};
    // The region is given as left, top, right, bottom, with right and bottom exclusive: columns 4
    // to 11 and rows 8 to 15. GL counts rows from the bottom, so on a target 64 high these are its
    // rows 48 to 55.
    Device().ClearRegion(4, 8, 12, 16, eClearColor, red, 1.0f, 0);
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(11, 15), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(12, 15), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(11, 16), 0, 0, 255));

    // A full-screen triangle pair drawn into the viewport of the lower-right quarter.
    const float viewport[4] = {32, 32, 64, 64};
    // The four numbers are edges, not a position and a size. Pixel (40, 20) would turn green if
    // the rows were counted from the bottom.
    Device().Viewport(viewport);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0},
                  {0, 1, 2, 0, 2, 3}),
         Solid(Device(), 0, 1, 0));
    Device().Viewport(nullptr);
    EXPECT_TRUE(IsColour(At(40, 40), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(20, 40), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(40, 20), 0, 0, 255));
}

TEST_F(GLDeviceTest, VertexColoursAndMatricesReachTheEffect)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFColor));
    const float xyz[9] = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f};
    vb.AddPositions(3, xyz);
    for (int v = 0; v < 3; ++v)
        vb.SetColor(v, 0xFFFFFF00u); // yellow, ARGB
    IRenderGeom* tri = new SimpleMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer());
    // The solid colour is black, so yellow on the target can come only from the vertices.
    SolidEffectInstance* yellow = Solid(Device(), 0, 0, 0);
    yellow->ColorSource(eColorSourceVertices);

    // Moved right by half the target with a world matrix.
    ADrawContext dc(&Device());
    // The item is built by hand because the world matrix is set on the item.
    Vyx::Objects::AutoPtr<RenderItem> item = Vyx::Objects::MakeShared<RenderItem>(yellow, tri);
    item->WorldMatrix(
        new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::Translation({1.0f, 0.0f, 0.0f})));
    item->Draw(dc);
    item = nullptr;
    // A shift of 1.0 in NDC is 32 columns, so pixel (36, 4) shows what would have been at (4, 4),
    // and (4, 4) itself is left clear.
    EXPECT_TRUE(IsColour(At(36, 4), 255, 255, 0));
    EXPECT_TRUE(IsColour(At(4, 4), 0, 0, 255));
}

TEST_F(GLDeviceTest, IntegerIdTargetsReadBackExactIds)
{
    // The fragment output is a uint because a 32-bit float holds only 24 significant bits and
    // could not carry 0xDEADBEEF exactly.
    const char text[] = R"(@parameter uint Id 0
@common
uniform mat4 WorldViewProjection;
uniform uint Id;
@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
@fragment
layout(location = 0) out uint OutId;
void main() { OutId = Id; }
)";
    // The length passed leaves out the null that ends the literal.
    Vyx::Objects::AutoPtr<ARenderEffect> idEffect =
        Device().Caches().Effects().Acquire(text, sizeof(text) - 1, nullptr, nullptr, 0);
    ASSERT_NE(idEffect, nullptr);
    ATarget* ids = Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_R32_UINT);
    ASSERT_NE(ids, nullptr);
    ATarget* targets[1] = {ids};
    // The id target takes the place of the screen as colour target, while the device's depth
    // target stays in use. Both are 64 pixels wide.
    ASSERT_TRUE(Device().BindTargets(1, targets, Device().DepthStencilTarget()));
    const float zero[4] = {0, 0, 0, 0};
    // Pixels outside the triangle have to read as id 0, so the new target is cleared to zeros
    // before drawing.
    Device().Clear(eClearAll, zero, 1.0f, 0);
    EffectInstance* instance = idEffect->NewInstance();
    instance->Parameter(Vyx::Objects::Intern(u"Id"))->AsUint(0xDEADBEEFu);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}), instance);
    // Starting from 1 keeps a read that stores nothing from passing as the expected 0 at the
    // second pixel.
    uint32_t row[2] = {1, 1};
    ASSERT_TRUE(Device().ReadPixels(ids, 2, 4, 1, 1, &row[0], 4));
    ASSERT_TRUE(Device().ReadPixels(ids, 62, 60, 1, 1, &row[1], 4));
    EXPECT_EQ(row[0], 0xDEADBEEFu);
    EXPECT_EQ(row[1], 0u);
    ids->Release();
    idEffect = nullptr;
}

TEST_F(GLDeviceTest, BuffersMadeOnAnotherThreadUploadAtFirstDrawAndAfterAWrite)
{
    IRenderGeom* tri = nullptr;
    // A new thread has no current GL context, so the mesh can only be prepared there. The GL
    // upload has to wait for the first draw on this thread.
    std::thread worker(
        [&] {
            tri = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f});
        });
    worker.join();
    // The mesh is changed and drawn again after the first Draw, so the test holds a reference of
    // its own until the end.
    tri->AddRef();
    Draw(tri, Solid(Device(), 1, 0, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));

    // Move the triangle to the right half through a write map; the next draw uploads again.
    AVertexBuffer* vb = static_cast<SimpleMesh*>(tri)->VertexBuffer();
    float* p = static_cast<float*>(vb->Map(0, eMapWrite));
    ASSERT_NE(p, nullptr);
    // A vertex is three floats, so p[0], p[3] and p[6] are the x values. Adding 1.0 moves the
    // triangle by 32 columns, from pixel (4, 8) to (36, 8).
    for (int v = 0; v < 3; ++v)
        p[v * 3] += 1.0f;
    vb->UnMap(0);
    const float blue[4] = {0, 0, 1, 1};
    // The old red triangle is wiped, so blue at (4, 8) shows that the second draw used the moved
    // vertices.
    Device().Clear(eClearAll, blue, 1.0f, 0);
    Draw(tri, Solid(Device(), 1, 0, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(36, 8), 255, 0, 0));
    tri->ReleaseRef();
}

TEST_F(GLDeviceTest, DrawingOffTheOwningThreadIsReportedAndDrawsNothing)
{
    ReportCapture capture;
    // The test's own references keep the mesh and the effect alive across the other thread's draw,
    // so their last release happens on this thread.
    Vyx::Objects::AutoPtr<IRenderGeom> tri =
        MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f});
    Vyx::Objects::AutoPtr<SolidEffectInstance> red = Solid(Device(), 1, 0, 0);
    std::thread other([&] { Draw(tri, red); });
    // The join comes before the checks, so the report is complete and the pixels are read on the
    // owning thread.
    other.join();
    EXPECT_TRUE(IsColour(At(4, 8), 0, 0, 255));
    EXPECT_NE(capture.Joined().find("off the thread"), std::string::npos) << capture.Joined();
    red = nullptr;
    tri = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, IndicesPastTheVerticesAreRefusedNotRead)
{
    ReportCapture capture;
    // The mesh has three vertices, so index 70000 points far past the end of the vertex data.
    IRenderGeom* bad = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                                {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}, {0, 1, 70000});
    Draw(bad, Solid(Device(), 1, 0, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 0, 0, 255));
    // The refused draw gives exactly one report, and the pixel the triangle would have covered
    // stays blue.
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_NE(capture.Joined().find("index buffer names vertices"), std::string::npos);
    // A valid mesh drawn right afterwards shows that the refusal left the device able to draw.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}, {0, 1, 2}),
         Solid(Device(), 1, 0, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, ClippingPlanesOfTheContextAndOfTheItemCutGeometry)
{
    using Plane = Vyx::Objects::XPlane<float>;
    // Keep x >= 0 (the right half).
    Plane right;
    // The plane has normal (1, 0, 0) and constant 0, so the side kept is the one the normal points
    // to. Column 10 lies at x = -0.67 and is cut, column 54 at x = 0.70 and stays.
    right.Set(Vyx::vec3<float>{1.0f, 0.0f, 0.0f}, 0.0f);
    auto* rightHalf = new Vyx::Objects::XPlaneSet<float>(1, &right);
    ADrawContext dc(&Device());
    dc.ClippingPlanes(rightHalf);
    const std::vector<float> full = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
    const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, quad), Solid(Device(), 1, 0, 0), &dc);
    EXPECT_TRUE(IsColour(At(10, 32), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(54, 32), 255, 0, 0));

    // An item with planes of its own that ignores the context's: keep y >= 0 only (top half).
    Device().Clear(eClearAll, std::vector<float>{0, 0, 1, 1}.data(), 1.0f, 0);
    Plane top;
    top.Set(Vyx::vec3<float>{0.0f, 1.0f, 0.0f}, 0.0f);
    Vyx::Objects::AutoPtr<RenderItem> item = Vyx::Objects::MakeShared<RenderItem>(
        Solid(Device(), 0, 1, 0), MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, quad));
    item->ClippingPlanes(new Vyx::Objects::XPlaneSet<float>(1, &top));
    // With this flag the item's planes replace those of the context. Pixel (10, 10) is in the left
    // half, so green there proves that the context's plane did not act.
    item->IgnoreDCClippingPlanes(true);
    item->Draw(dc);
    EXPECT_TRUE(IsColour(At(10, 10), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(10, 54), 0, 0, 255));
    // Both sets together keep the top-right quarter; the context keeps its own set afterwards.
    Device().Clear(eClearAll, std::vector<float>{0, 0, 1, 1}.data(), 1.0f, 0);
    item->IgnoreDCClippingPlanes(false);
    item->Draw(dc);
    EXPECT_TRUE(IsColour(At(54, 10), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(10, 10), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(54, 54), 0, 0, 255));
    // Joining the two sets for a draw must not write the result back: the context has to hold the
    // very same set object.
    EXPECT_EQ(dc.ClippingPlanes(), rightHalf);
    // A context plane its mask disables does not cut the item joined with it:
    // only the item's plane does (the whole top half).
    Device().Clear(eClearAll, std::vector<float>{0, 0, 1, 1}.data(), 1.0f, 0);
    // A mask of 0 switches off the only plane in the set without removing the set.
    dc.ClippingPlanes(rightHalf, 0u);
    item->Draw(dc);
    EXPECT_TRUE(IsColour(At(10, 10), 0, 255, 0)) << "the disabled context plane stays off";
    EXPECT_TRUE(IsColour(At(54, 10), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(10, 54), 0, 0, 255));
    EXPECT_EQ(dc.ClippingPlaneMask(), 0u);
    item = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, PointSizeReachesTheRasterizer)
{
    StateSetter setter(&Device());
    setter.PointSize(5.0f);
    setter.CommitNewStates();
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_POINTLIST, {-1 + 16.5f / 32, 1 - 16.5f / 32, 0}),
         Solid(Device(), 0, 1, 0));
    // Size 5 around the centre 16.5 spans 14 to 19, that is pixels 14 to 18 in both directions.
    // Pixel (18, 18) is the last corner covered, and column 20 is outside.
    EXPECT_TRUE(IsColour(At(18, 18), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(20, 16), 0, 0, 255));
    setter.RestorePreviousState();
}

} // namespace DeviceTests

namespace DeviceTests
{

// Winding as the image shows it: with front faces counter-clockwise, a triangle that
// runs counter-clockwise on the picture is front-facing.
TEST_F(GLDeviceTest, CullingFollowsTheWindingAsThePictureShowsIt)
{
    const std::vector<float> ccw = {-1,   -1, 0.5f, 1,   -1,
                                    0.5f, -1, 1,    0.5f}; // bottom-left, bottom-right, top-left
    // The same three corners in the opposite order, so both triangles cover the same pixels and
    // differ only in winding.
    const std::vector<float> cw = {-1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f};
    // The flag is static and outlives this test, so its value is saved here and put back after the
    // loop. The checks in between are EXPECTs, which do not leave the test early.
    const bool saved = Vyx::Objects::ObjModel::mFrontIsCCW;
    // The third row swaps the front side and culls back faces, which must give the same picture as
    // the second row, where the front side is kept and front faces are culled.
    struct
    {
        bool frontIsCCW;
        ECull cull;
        bool ccwVisible, cwVisible;
    } cases[] = {{true, eCullBack, true, false},
                 {true, eCullFront, false, true},
                 {false, eCullBack, false, true},
                 {true, eCullNone, true, true}};
    for (const auto& c : cases)
    {
        // The winding flag is set before the rasterizer state, so it is already in place when the
        // state is set and the meshes are drawn.
        Vyx::Objects::ObjModel::mFrontIsCCW = c.frontIsCCW;
        ARasterizerState raster;
        raster.cullMode = c.cull;
        Device().SetRasterizerState(raster);
        for (int pass = 0; pass < 2; ++pass)
        {
            const float blue[4] = {0, 0, 1, 1};
            Device().Clear(eClearAll, blue, 1.0f, 0);
            Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, pass == 0 ? ccw : cw),
                 Solid(Device(), 1, 0, 0));
            // Pixel (8, 56) lies near the shared bottom-left corner, inside both triangles.
            const bool visible = IsColour(At(8, 56), 255, 0, 0);
            EXPECT_EQ(visible, pass == 0 ? c.ccwVisible : c.cwVisible)
                << "front ccw " << c.frontIsCCW << " cull " << c.cull << (pass == 0 ? " ccw" : " cw");
        }
    }
    Vyx::Objects::ObjModel::mFrontIsCCW = saved;
    Device().SetRasterizerState(ARasterizerState());
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, ScissorRectanglesLimitDrawingWhileScissoringIsOn)
{
    // Left, top, right, bottom, with right and bottom exclusive: columns 8 to 23 and rows 16 to
    // 39. Pixel (23, 39) is therefore the last one inside and (24, 39) the first beyond it.
    const float rect[4] = {8, 16, 24, 40};
    Device().Scissor(rect);
    const std::vector<float> full = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
    // Off: the rectangle is kept but not applied.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, {0, 1, 2, 0, 2, 3}), Solid(Device(), 0, 1, 0));
    EXPECT_TRUE(IsColour(At(40, 50), 0, 255, 0));
    const float blue[4] = {0, 0, 1, 1};
    Device().Clear(eClearAll, blue, 1.0f, 0);
    // Only the state switches scissoring on. The rectangle set earlier must have been kept, as it
    // is not passed again.
    AcquireRenderState(&Device(), Vyx::Objects::Intern(u"FillNoCullScissor"))->Activate(Device());
    EXPECT_TRUE(Device().ScissorEnabled());
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, {0, 1, 2, 0, 2, 3}), Solid(Device(), 0, 1, 0));
    EXPECT_TRUE(IsColour(At(8, 16), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(23, 39), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(24, 39), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(40, 50), 0, 0, 255));
    // An inverted rectangle draws nothing and raises no error.
    const float inverted[4] = {30, 30, 10, 10};
    // The width would be 10 - 30 = -20, and glScissor raises an error on a negative size. Pixel
    // (20, 20) would be inside if the edges were swapped instead.
    Device().Scissor(inverted);
    // Pixel (20, 20) is still green from the last draw, so finding it blue also shows that the
    // clear is not held back by the scissor rectangle.
    Device().Clear(eClearAll, blue, 1.0f, 0);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, full, {0, 1, 2, 0, 2, 3}), Solid(Device(), 0, 1, 0));
    EXPECT_TRUE(IsColour(At(20, 20), 0, 0, 255));
    Device().Scissor(nullptr);
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, JitteredCamerasShiftTheImageByTheirSampleOffset)
{
    Vyx::Objects::AutoPtr<JitteredCamera> camera = Vyx::Objects::MakeShared<JitteredCamera>();
    EXPECT_EQ(camera->SampleCount(), 1);
    EXPECT_TRUE(camera->SetJitterMode(eJitterGrid2x2, 0, nullptr));
    EXPECT_EQ(camera->SampleCount(), 4);
    // A custom pattern without offsets is refused, whereas the grid mode needs none.
    EXPECT_FALSE(camera->SetJitterMode(eJitterCustom, 0, nullptr));
    // Offsets are in pixels, x to the right and y downwards.
    const Vyx::vec2<float> offsets[2] = {{0.0f, 0.0f}, {1.0f, 2.0f}};
    ASSERT_TRUE(camera->SetJitterMode(eJitterCustom, 2, offsets));
    // The quad fills the left half, so its right edge falls between columns 31 and 32. That makes
    // a shift of one pixel visible.
    const std::vector<float> left = {-1, -1, 0.5f, -1, 1, 0.5f, 0, 1, 0.5f, 0, -1, 0.5f};
    for (int sample = 0; sample < 2; ++sample)
    {
        const float blue[4] = {0, 0, 1, 1};
        Device().Clear(eClearAll, blue, 1.0f, 0);
        // The sample is chosen before Activate, which hands the camera to the fresh draw context.
        camera->CurrentSample(sample);
        ADrawContext dc(&Device());
        camera->Activate(dc);
        Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, left, {0, 1, 2, 0, 2, 3}),
             Solid(Device(), 1, 0, 0), &dc);
        // Sample 1 moves the edge one pixel right (and the picture two pixels down).
        EXPECT_TRUE(IsColour(At(31 + sample, 32), 255, 0, 0)) << sample;
        EXPECT_TRUE(IsColour(At(32 + sample, 32), 0, 0, 255)) << sample;
    }
    // The clone must carry the custom offsets along, not just their number. AddRef and ReleaseRef
    // bracket its use.
    auto* clone = dynamic_cast<JitteredCamera*>(camera->Clone());
    clone->AddRef();
    EXPECT_EQ(clone->SampleCount(), 2);
    EXPECT_FLOAT_EQ(clone->Offset(1).y, 2.0f);
    clone->ReleaseRef();
    camera = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{
TEST_F(GLDeviceTest, TheMemoryMonitorCountsTheDeviceMemoryOfTargetsUntilTheyGo)
{
    const Vyx::Objects::AMemoryMonitor& monitor = *Vyx::Objects::ObjModel::mMemoryMonitor;
    EXPECT_GT(monitor.DeviceMemoryLimit(), 0);
    // Unused targets are freed before the first reading. If they went only at the end, the last
    // count would fall below the starting value.
    Device().Caches().Targets().FreeUnused();
    const int64_t before = monitor.UsedDeviceMemory();
    // A size no other test uses, so that the cache makes a target of its own.
    ATarget* ids = Device().Caches().Targets().AcquireTarget(24, 10, Vyx::Objects::EFORMAT_R32_UINT);
    ASSERT_NE(ids, nullptr);
    ATarget* targets[1] = {ids};
    ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
    // R32_UINT takes 4 bytes a pixel, so the target adds 24 * 10 * 4 = 960 bytes. The count is
    // read after the target was bound.
    EXPECT_EQ(monitor.UsedDeviceMemory() - before, 24 * 10 * 4);
    // The screen is bound again first, so the target is no longer in use when it is released.
    // Release hands it back to the cache, and FreeUnused then lets its memory go.
    ATarget* screen[1] = {Device().RenderTarget(0)};
    ASSERT_TRUE(Device().BindTargets(1, screen, Device().DepthStencilTarget()));
    ids->Release();
    Device().Caches().Targets().FreeUnused();
    EXPECT_EQ(monitor.UsedDeviceMemory(), before);
}
} // namespace DeviceTests
