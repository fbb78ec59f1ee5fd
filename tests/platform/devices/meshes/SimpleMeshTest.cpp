/*
 * Checks a mesh made by MakeMesh in two ways: by the values it reports about itself, and by the
 * pixels it draws. The first test needs no device. It reads the box and counts, then takes the
 * vertex buffer away through the consolidation interface. The second draws a strip, converts the
 * same mesh to a list, draws it again and compares the samples.
 */
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include <vector>

using Vyx::vec2;
using Vyx::vec3;

namespace DeviceTests
{

TEST(SimpleMeshTest, ComputesItsBoxAndOffersItsBuffersForConsolidation)
{
    Vyx::Objects::AutoPtr<IRenderGeom> mesh =
        MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP, {0, 0, 0, 1, 2, 3, -1, 5, 1, 2, 2, 2});
    // The box is the extent over all four vertices: the lowest x comes from the third, the highest
    // y also from the third and the highest z from the second.
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMin.x, -1.0f);
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMax.y, 5.0f);
    EXPECT_FLOAT_EQ(mesh->ModelBox().mMax.z, 3.0f);
    // A strip of n vertices holds n - 2 triangles, so four vertices give two.
    EXPECT_EQ(mesh->PrimitiveCount(), 2);
    auto* consolidateable =
        static_cast<IConsolidateableGeom*>(mesh->GetInterface(IConsolidateableGeom::InterfaceID()));
    ASSERT_NE(consolidateable, nullptr);
    EXPECT_EQ(consolidateable->VertexFormat(), FormatCache::Acquire(eVFPosition));
    EXPECT_EQ(consolidateable->SafeVertexBuffer()->VertexCount(), 4);
    // With its vertex buffer taken away the mesh stays usable and reports zero vertices.
    consolidateable->VertexBuffer(nullptr);
    EXPECT_EQ(mesh->VertexCount(), 0);
    mesh = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, StripsConvertToListsThatCoverTheSamePixels)
{
    Vyx::Objects::AutoPtr<IRenderGeom> strip = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP,
                                                        {-1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f});
    Draw(strip, Solid(Device(), 1, 1, 0));
    std::vector<Pixel> before;
    // Samples columns and rows 0, 9, ... 63, an 8 by 8 grid. The second pass must walk it in the
    // same order, because before is matched by position.
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 9)
            before.push_back(At(x, y));
    const float blue[4] = {0, 0, 1, 1};
    // Wipes the first drawing, so that a converted mesh that draws nothing cannot pass on pixels
    // left over from the strip.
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

} // namespace DeviceTests
