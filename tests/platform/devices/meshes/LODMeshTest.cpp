/*
 * Puts two meshes into one level-of-detail mesh and checks which of them a given level selects,
 * first by direct queries and then through drawing. A render item reads the level from its draw
 * context, so the recording device's log shows the choice as a vertex count. Sys must be running
 * throughout.
 */
#include <string>
#include <vector>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(LODMeshTest, LevelsAreOrderedAndTheContextsLevelChoosesTheMeshDrawn)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<LODMesh> lods = Vyx::Objects::MakeShared<LODMesh>();
    IRenderGeom* fine = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                                 {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 2, 2, 3, 2, 2, 2, 3, 2});
    IRenderGeom* coarse = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    ASSERT_TRUE(lods->AddMesh(2.0f, fine));
    ASSERT_TRUE(lods->AddMesh(0.5f, coarse));
    EXPECT_EQ(lods->MeshCount(), 2);
    EXPECT_FLOAT_EQ(lods->IndexToLOD(0), 0.5f);
    EXPECT_EQ(lods->BestMesh(), fine);
    // A level of 1.0 lies between the two and gets the mesh at 0.5; 5.0 and 0.1 lie outside the
    // range and get the nearer end.
    EXPECT_EQ(lods->MeshByLOD(1.0f), coarse);
    EXPECT_EQ(lods->MeshByLOD(5.0f), fine);
    EXPECT_EQ(lods->MeshByLOD(0.1f), coarse);
    EXPECT_FLOAT_EQ(lods->ModelBox().mMax.x, 3.0f);

    ADrawContext dc(device);
    Vyx::Objects::AutoPtr<RenderItem> item =
        Vyx::Objects::MakeShared<RenderItem>(Solid(*device, 1, 1, 1), lods);
    dc.GeometryLOD(0.7f);
    item->Draw(dc);
    dc.GeometryLOD(3.0f);
    item->Draw(dc);
    std::vector<std::string> draws;
    for (const std::string& line : device->Log())
        if (line.rfind("DrawMesh", 0) == 0)
            draws.push_back(line);
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawMesh 4 3 0", "DrawMesh 4 6 0"}));

    Vyx::Objects::AutoPtr<LODMesh> copy = lods->Clone();
    EXPECT_TRUE(lods->RemoveMesh(2.0f));
    // The clone shares the mesh objects but has its own list, so the same pointer is still found
    // there.
    EXPECT_EQ(copy->BestMesh(), fine) << "a clone keeps its own levels";
    // Emptied by hand, since these handles would otherwise outlive Sys::Shutdown.
    copy = nullptr;
    item = nullptr;
    lods = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
