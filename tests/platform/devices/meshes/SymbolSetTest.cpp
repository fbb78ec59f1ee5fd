/*
 * Fills a symbol set, turns it into a point mesh with Update and reads the vertices back as raw
 * floats. Symbols can be changed until Update, which is the step that makes the vertices, their
 * format and the box. The last part follows the reference count of a catalog texture that the set
 * shares with the test.
 */
#include <cstring>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

using Vyx::vec3;
using Vyx::vec4;

namespace DeviceTests
{

TEST(SymbolSetTest, UpdateMakesOnePointOfPositionAndColourPerSymbol)
{
    Vyx::Objects::AutoPtr<ASymbolSet> set = new ASymbolSet();
    EXPECT_NE(set->GetInterface(ASymbolSet::InterfaceID()), nullptr);
    EXPECT_NE(set->GetInterface(SimpleMesh::InterfaceID()), nullptr);
    EXPECT_EQ(set->PrimitiveType(), Vyx::Objects::EPRIMITIVE_POINTLIST);
    ASSERT_TRUE(set->Add(ASymbol(3, {1, 2, 3}, {1, 0, 0, 1})));
    ASSERT_TRUE(set->Add(ASymbol(5, {-4, 0, 6}, {0, 0.5f, 1, 0.25f})));
    ASSERT_EQ(set->Count(), 2);
    // The index is the order of adding, not the ID: the second symbol has index 1 and ID 5.
    EXPECT_EQ((*set)[1].ID(), 5);
    (*set)[0].Color({0, 1, 0, 1});
    EXPECT_EQ(set->VertexCount(), 0); // nothing is drawn before Update
    ASSERT_TRUE(set->Update());
    ASSERT_EQ(set->VertexCount(), 2);
    AVertexFormat* format = set->VertexFormat();
    EXPECT_EQ(format, FormatCache::Acquire(0x101));
    EXPECT_FLOAT_EQ(set->ModelBox().mMin.x, -4.0f);
    EXPECT_FLOAT_EQ(set->ModelBox().mMax.z, 6.0f);
    // Stride and semantic offsets are used here as indexes into a float array, so they count
    // 4-byte words. Adding stride once moves from the first symbol's vertex to the second's.
    const float* words = reinterpret_cast<const float*>(set->VertexBuffer()->StreamData(0));
    const int stride = format->Stride();
    const int color = format->OffsetOfSemantic(eUsageColor);
    EXPECT_EQ(words[color + 1], 1.0f); // the changed colour of the first symbol
    EXPECT_EQ(words[stride + color + 3], 0.25f);
    EXPECT_EQ(words[stride + format->OffsetOfSemantic(eUsagePosition)], -4.0f);

    Vyx::Objects::AutoPtr<ASimpleTexture> catalog = new ASimpleTexture(4, 4, Vyx::Objects::EFORMAT_R8_UNORM);
    set->Catalog(catalog.Get());
    // One reference is the test's own AutoPtr, the other is held by the set. Releasing the set
    // must give its reference back, which leaves one.
    EXPECT_EQ(catalog->RefCount(), 2);
    set = nullptr;
    EXPECT_EQ(catalog->RefCount(), 1);
}

} // namespace DeviceTests
