/*
 * Draws with two stock effects on the GL test device and reads the pixels back: a lit material
 * whose normals the mesh has to compute, and a depth map that writes to a two-channel float
 * target. Both tests take the effect from the device's cache, ask it for an instance and reach the
 * specific class through GetInterface. They share one triangle, flat at depth 0.5, that covers the
 * half of the view where y is greater than x.
 */
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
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
    // The test holds only a raw pointer, so it takes a reference of its own; otherwise one taken
    // and dropped during the first draw could destroy the material before the second. The
    // ReleaseRef at the end pairs with it.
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
    // Red is the diffuse 0.8 * 255 = 204 and blue the ambient 0.2 * 255 = 51, each within 2.
    EXPECT_TRUE(IsColour(At(4, 8), 204, 0, 51, 2));

    // Turned away from the light, only the ambient colour is left.
    material->Parameter(Vyx::Objects::Intern(u"LightDirection"))->AsFloat3(0.0f, 0.0f, -1.0f);
    // The second draw lies at exactly the depth of the first, so the depth is cleared to keep a
    // depth test from rejecting it.
    Device().Clear(eClearDepth, nullptr, 1.0f, 0);
    Draw(facing, material);
    EXPECT_TRUE(IsColour(At(4, 8), 0, 0, 51, 2));
    facing = nullptr;
    material->ReleaseRef();
}

TEST_F(GLDeviceTest, DepthMapWritesDepthAndItsSquareIntoAFloatTarget)
{
    ARenderEffect* effect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_DepthMap"));
    ASSERT_NE(effect, nullptr);
    ATarget* map = Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_R32G32_FLOAT);
    ATarget* targets[1] = {map};
    ASSERT_TRUE(Device().BindTargets(1, targets, Device().DepthStencilTarget()));
    // Depth 1 and its square: a texel the triangle leaves untouched reads as the far plane.
    const float far[4] = {1, 1, 0, 0};
    Device().Clear(eClearAll, far, 1.0f, 0);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         effect->NewInstance());
    float texel[2] = {0, 0};
    ASSERT_TRUE(Device().ReadPixels(map, 4, 8, 1, 1, texel, sizeof(texel)));
    EXPECT_NEAR(texel[0], 0.5f, 1e-5f);
    EXPECT_NEAR(texel[1], 0.25f, 1e-5f);
    // This texel lies in the other half, outside the triangle, and keeps the cleared value.
    ASSERT_TRUE(Device().ReadPixels(map, 60, 56, 1, 1, texel, sizeof(texel)));
    EXPECT_FLOAT_EQ(texel[0], 1.0f);

    // The effect hands out its own instance class, whose bias lands in the
    // depth written.
    Vyx::Objects::AutoPtr<EffectInstance> biased(effect->NewInstance());
    // A plain pointer into the instance that biased owns, usable only while biased holds it.
    auto* depthMap =
        static_cast<DepthMapEffectInstance*>(biased->GetInterface(DepthMapEffectInstance::InterfaceID()));
    ASSERT_NE(depthMap, nullptr);
    depthMap->ConstantBias(0.125f);
    depthMap->Range({2.0f, 8.0f});
    EXPECT_FLOAT_EQ(depthMap->ConstantBias(), 0.125f);
    EXPECT_FLOAT_EQ(depthMap->Range().y, 8.0f);
    EXPECT_FALSE(depthMap->SlopeBiasFlag());
    // Wipes the unbiased result, so the values read next come from the biased draw alone.
    Device().Clear(eClearAll, far, 1.0f, 0);
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}), biased.Get());
    ASSERT_TRUE(Device().ReadPixels(map, 4, 8, 1, 1, texel, sizeof(texel)));
    // 0.5 + 0.125 = 0.625, and its square is 0.390625: the bias is added before squaring. The
    // range set above does not change either value.
    EXPECT_NEAR(texel[0], 0.625f, 1e-5f);
    EXPECT_NEAR(texel[1], 0.390625f, 1e-5f);
    map->Release();
}

} // namespace DeviceTests
