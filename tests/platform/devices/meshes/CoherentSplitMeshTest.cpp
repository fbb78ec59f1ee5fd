#include <cstdint>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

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
