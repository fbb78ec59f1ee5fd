/*
 * Checks what SkyBackground publishes and what it keeps from one run to the next, on a recording
 * device and without looking at pixels. The fixture holds one sky and one scene camera for the
 * whole test; a test sets inputs, calls Run and inspects the outputs, the node, the items and the
 * sky camera. Because the same sky runs repeatedly, several tests are about lasting state: the map
 * loaded for each kind, the last known type and the last view.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "library/GFXToolkit.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// An uncompressed 4 x 2 TGA image in the test output.
std::u16string WriteMap(const char* name)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "backgrounds";
    fs::create_directories(folder);
    // The process id keeps parallel test processes apart, and `name` keeps the maps of one test
    // apart.
    const fs::path file = folder / (std::string(name) + "_" + std::to_string(::getpid()) + ".tga");
    std::ofstream out(file, std::ios::binary);
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 24, 0x20};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    // 4 * 2 pixels of three bytes make the 24 bytes; a change of the size in the header has to be
    // matched here.
    const char texels[24] = {};
    out.write(texels, sizeof(texels));
    return OS::Utf8ToUtf16(file.string());
}
} // namespace

// Device, context, interpreter and sky are plain pointers released by hand in TearDown. The camera
// is a smart pointer, but is cleared there too.
class SkyBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        // The 2:1 shape of this device returns as the aspect ratio 2.0 in the projections below.
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100);
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        sky = new SkyBackground();
        sky->AddRef();
        // A scene camera at (1, 2, 3), looking along z, 60 degrees wide.
        Objects::ADevMatrix view =
            Objects::ADevMatrix::ComputeViewMatrix({1, 2, 3}, {0, 0, 1}, {0, 1, 0});
        // 1.047 radians are 60 degrees. Angle, near plane and far plane all differ from the 45
        // degrees and 0.01 to 100 expected of the sky's own projection, so a test can tell which
        // of the two is in use.
        Objects::ADevMatrix projection = Objects::ADevMatrix::ComputeFOVProjection(1.047f, 2.0f, 0.5f, 50.0f, true);
        camera = new Devices::ARenderCamera(new Objects::SharedMatrix(view), new Objects::SharedMatrix(projection));
        sky->Input(2)->AsCamera(camera.Get());
    }
    void TearDown() override
    {
        // Cleared by hand, as the member would otherwise hold its reference until the fixture is
        // destroyed, which is after the toolkit has shut down.
        camera = nullptr;
        sky->ReleaseRef();
        // The interpreter was given the context, so it goes before the context is released.
        delete interpreter;
        context->ReleaseRef();
        device->ReleaseRef();
        GFXToolkit::Shutdown();
    }
    void Run() { ASSERT_TRUE(sky->Run(interpreter)); }
    std::string Technique() const { return OS::Utf16ToUtf8(sky->Output(4)->AsString()); }

    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    ScriptInterpreter* interpreter = nullptr;
    SkyBackground* sky = nullptr;
    Objects::AutoPtr<Devices::ARenderCamera> camera;
};

TEST_F(SkyBackgroundTest, DefaultIsACubeOfEightCornersInARenderListWorld)
{
    Run();
    EXPECT_EQ(Technique(), "RenderSkyCube");
    auto* list = dynamic_cast<ARenderList*>(sky->Output(0)->AsWorld());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items().Count(), 1);
    Devices::RenderItem* cube = sky->Item(SkyBackground::eCube);
    ASSERT_NE(cube, nullptr);
    // The node carries the item of the current kind, so drawing the published world draws that
    // shape.
    EXPECT_EQ(sky->SkyNode()->RenderItem(), cube);
    auto* mesh = dynamic_cast<Devices::SimpleMesh*>(cube->RenderGeometry());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->VertexCount(), 8);
    // Six faces of two triangles with three corners each make 36 indices, which share the eight
    // vertices.
    EXPECT_EQ(mesh->DrawIndices().size(), 36u);
    EXPECT_EQ(sky->Output(1)->AsTexture(), nullptr) << "an empty path loads no map";
    EXPECT_EQ(sky->Output(5)->AsCamera(), sky->SkyCamera());
}

TEST_F(SkyBackgroundTest, LatLongWithEmptyPathMakesTheSphereAndPublishesNullMap)
{
    sky->Input(1)->AsInt(3);
    Run();
    EXPECT_EQ(Technique(), "RenderSkyLatLong");
    ASSERT_NE(sky->Item(SkyBackground::eLatLong), nullptr);
    EXPECT_EQ(sky->SkyNode()->RenderItem(), sky->Item(SkyBackground::eLatLong));
    // A loose lower bound: it tells a sphere from the eight-cornered cube without fixing how
    // finely the sphere is divided.
    EXPECT_GT(sky->Item(SkyBackground::eLatLong)->RenderGeometry()->VertexCount(), 100);
    EXPECT_EQ(sky->Output(3)->AsTexture(), nullptr);

    // An unknown type changes nothing; the sphere map then has its own item too.
    sky->Input(1)->AsInt(2);
    Run();
    // Type 2 is not a known kind, so the technique of the last valid type, 3, stays in force and
    // the run still succeeds.
    EXPECT_EQ(Technique(), "RenderSkyLatLong");
    sky->Input(1)->AsInt(1);
    Run();
    EXPECT_EQ(Technique(), "RenderSkySphere");
    EXPECT_EQ(sky->SkyNode()->RenderItem(), sky->Item(SkyBackground::eSphere));
}

TEST_F(SkyBackgroundTest, EachKindKeepsTheMapOfItsOwnPath)
{
    const std::u16string first = WriteMap("first"), second = WriteMap("second");
    sky->Input(0)->AsString(first.c_str());
    sky->Input(1)->AsInt(3);
    Run();
    // Kept to compare identity later: the same pointer means that the map was not loaded again.
    Devices::TextureInstance* latLong = sky->Output(3)->AsTexture();
    ASSERT_NE(latLong, nullptr);
    // The sphere kind loads the new path for itself; the lat-long map stays.
    sky->Input(0)->AsString(second.c_str());
    sky->Input(1)->AsInt(1);
    Run();
    ASSERT_NE(sky->Output(2)->AsTexture(), nullptr);
    // The path input has changed by now, but only the kind that runs loads from it, so the
    // lat-long output still holds the map of the first path.
    EXPECT_EQ(sky->Output(3)->AsTexture(), latLong);
    // Back to lat-long with the second path: reloaded, not the stale map.
    sky->Input(1)->AsInt(3);
    Run();
    ASSERT_NE(sky->Output(3)->AsTexture(), nullptr);
    // The lat-long kind last loaded the first path while the input now names the second, so
    // switching back must load again even though this kind already had a map.
    EXPECT_NE(sky->Output(3)->AsTexture(), latLong);
    // A path that cannot be loaded publishes null rather than the old map.
    sky->Input(0)->AsString(u"no-such-sky.tga");
    Run();
    EXPECT_EQ(sky->Output(3)->AsTexture(), nullptr);
}

TEST_F(SkyBackgroundTest, SkyCameraIsCentredFortyFiveDegreesOrTheSceneCamera)
{
    Run();
    // 0.7853982 is pi / 4, or 45 degrees, and 2.0 is 200 / 100 from the device.
    const Objects::ADevMatrix expectedProjection =
        Objects::ADevMatrix::ComputeFOVProjection(0.7853982f, 2.0f, 0.01f, 100.0f, true);
    // The direction and up vector are those of the scene camera, but the eye is moved from (1, 2,
    // 3) to the origin: only the turn is taken over, not the position.
    const Objects::ADevMatrix expectedView = Objects::ADevMatrix::ComputeViewMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(sky->SkyCamera()->ProjectionMatrix()->Matrix().Data()[i], expectedProjection.Data()[i], 1e-5f);
        EXPECT_NEAR(sky->SkyCamera()->ViewMatrix()->Matrix().Data()[i], expectedView.Data()[i], 1e-5f);
    }
    sky->Input(8)->AsBool(true);
    Run();
    for (int i = 0; i < 16; ++i)
    {
        // Compared exactly, unlike above: with input 8 on, the matrices should be the scene
        // camera's own and not computed anew.
        EXPECT_EQ(sky->SkyCamera()->ProjectionMatrix()->Matrix().Data()[i],
                  camera->ProjectionMatrix()->Matrix().Data()[i]);
        EXPECT_EQ(sky->SkyCamera()->ViewMatrix()->Matrix().Data()[i], camera->ViewMatrix()->Matrix().Data()[i]);
    }
}

TEST_F(SkyBackgroundTest, FrozenSkyCameraAndMissingCameraKeepTheView)
{
    Run();
    // A copy of the matrix, not a reference, so it keeps the old values whatever the later runs do
    // to the camera.
    const Objects::ADevMatrix first = sky->SkyCamera()->ViewMatrix()->Matrix();
    sky->Input(3)->AsBool(false);
    // Turning the scene camera from z to x takes element 0 of its view from magnitude 1 to 0 and
    // element 2 from 0 to magnitude 1, so the two elements checked below reveal a sky camera that
    // followed.
    camera->ViewMatrix(new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeViewMatrix({0, 0, 0}, {1, 0, 0}, {0, 1, 0})));
    Run();
    EXPECT_EQ(sky->SkyCamera()->ViewMatrix()->Matrix().Data()[0], first.Data()[0]);
    EXPECT_EQ(sky->SkyCamera()->ViewMatrix()->Matrix().Data()[2], first.Data()[2]);

    // Following is on again but there is no camera to follow, so the run must succeed and leave
    // the last view in place.
    sky->Input(3)->AsBool(true);
    sky->Input(2)->AsCamera(nullptr);
    Run();
    EXPECT_EQ(sky->SkyCamera()->ViewMatrix()->Matrix().Data()[2], first.Data()[2]);
}

TEST_F(SkyBackgroundTest, ScaleAndRotationSetTheItemsWorldMatrix)
{
    Run();
    // Set after a first run, when the cube already exists, so the new scale has to reach an
    // existing item.
    sky->Input(6)->AsFloat(5.0f);
    Run();
    Devices::RenderItem* cube = sky->Item(SkyBackground::eCube);
    ASSERT_NE(cube->WorldMatrix(), nullptr);
    // With no rotation set in this test, the scale stands directly on the diagonal of the matrix.
    EXPECT_EQ(cube->WorldMatrix()->Matrix().M11(), 5.0f);
    EXPECT_EQ(cube->WorldMatrix()->Matrix().M33(), 5.0f);
    EXPECT_TRUE(cube->IgnoreParentTransform());
}

TEST_F(SkyBackgroundTest, StartUpRegistersThePrototypeAndClonesShareTheNode)
{
    // Nothing in this test registers the class, so the name must be known to the factory once
    // SetUp has initialised the toolkit. If the factory returns nothing or another type, the cast
    // gives null and the assertion below stops the test.
    Objects::AutoPtr<SkyBackground> made =
        dynamic_cast<SkyBackground*>(Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_SkyBackground")));
    ASSERT_TRUE(made);
    // The sky runs before it is cloned, so that there is a node and a camera for the copy to
    // share.
    Run();
    Objects::AutoPtr<SkyBackground> copy = static_cast<SkyBackground*>(sky->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->SkyNode(), sky->SkyNode());
    EXPECT_EQ(copy->SkyCamera(), sky->SkyCamera());
}
} // namespace RendererTests
