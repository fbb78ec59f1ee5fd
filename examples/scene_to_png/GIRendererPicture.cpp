// gi_renderer.png: a scene of boxes on a grey ground rendered by the
// global-illumination renderer with the library's fragments: the physical
// sky, the sun's soft shadows, one cone-traced bounce (the ground beside the
// red box turns reddish), bloom, automatic photographic tone mapping and
// edge blending.

#include "Example.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "illumination/GIRenderer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/scene/VyxScene.h"

namespace Example
{
namespace
{
// A box with one normal per face, for the material effects that light by
// normals.
SimpleMesh* LitBox(const vec3<float>& lo, const vec3<float>& hi)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFNormal));
    IndexBufferBuilder ib;
    const float c[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    vb.SetVertexCount(24);
    std::vector<uint32_t> indices;
    int v = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            for (int k = 0; k < 4; ++k)
            {
                float p[3];
                p[axis] = c[side][axis];
                p[u] = c[(k == 1 || k == 2) ? 1 : 0][u];
                p[w] = c[k >= 2 ? 1 : 0][w];
                vb.SetPosition(v + k, p[0], p[1], p[2]);
                vb.SetNormal(v + k, n[0], n[1], n[2]);
            }
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(uint32_t(v) + i);
            v += 4;
        }
    ib.AddIndices(int(indices.size()), indices.data(), 0);
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}

bool AddBox(Graphics::VyxScene& scene, AVirtualDevice& device, const vec3<float>& lo, const vec3<float>& hi,
            const vec3<float>& colour)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    if (!effect || !scene.ObjectManager())
        return false;
    auto* material = static_cast<BasicMaterialEffectInstance*>(
        effect->NewInstance()->GetInterface(BasicMaterialEffectInstance::InterfaceID()));
    if (!material)
        return false;
    material->DiffuseColor(colour);
    Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
    node->RenderItem(new RenderItem(material, LitBox(lo, hi)));
    scene.ObjectManager()->AddNode(node.Get());
    return true;
}
} // namespace

Outcome DrawGIRenderer(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Graphics::VyxScene scene(device);
    bool built = AddBox(scene, *device, {-6.0f, -6.0f, -0.2f}, {6.0f, 6.0f, 0.0f}, {0.5f, 0.5f, 0.5f});
    built &= AddBox(scene, *device, {-0.6f, -0.6f, 0.0f}, {0.6f, 0.6f, 1.2f}, {0.9f, 0.9f, 0.9f});
    built &= AddBox(scene, *device, {1.4f, -1.8f, 0.0f}, {2.2f, -1.0f, 1.6f}, {0.85f, 0.08f, 0.06f});
    built &= AddBox(scene, *device, {-2.4f, 0.8f, 0.0f}, {-1.6f, 2.4f, 0.7f}, {0.15f, 0.3f, 0.8f});
    if (!built || !scene.World())
        return {false, "the scene could not be built"};
    scene.ObjectManager()->SyncChanges();

    // The camera looks at the boxes from the side away from the default sun,
    // a little above the ground, so that the sky fills the top of the picture.
    const vec3<float> eye{6.0f, -7.5f, 2.4f}, at{0.0f, 0.0f, 1.2f};
    const vec3<float> d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    scene.Camera()->ViewMatrix(new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeViewMatrix(eye, {d.x / l, d.y / l, d.z / l}, {0.0f, 0.0f, 1.0f})));
    scene.Camera()->ProjectionMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(
        0.9f, float(host.width) / float(host.height), 0.5f, 80.0f, true)));

    Objects::AutoPtr<Graphics::GIRenderer> renderer = new Graphics::GIRenderer(device);
    if (!renderer->Initialize())
        return {false, "the renderer's fragments are missing from the fragment library"};
    Graphics::GIParameters p;
    p.finalTarget = host.colour;
    p.depthStencilTarget = host.depth;
    p.quality = 1;
    p.enableSSAO = false;
    renderer->SetParameters(p);

    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    device->Scissor(nullptr);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(eClearAll, clear, 1.0f, 0);
    renderer->RenderScene(&scene);
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
    renderer = nullptr;
    if (!SavePicture(host, "gi_renderer.png"))
        return {false, "gi_renderer.png could not be written"};
    // Automatic exposure brings the scene's mean to a middle grey: the sunlit
    // grey ground and the sky stay below white. A picture of which more than
    // one pixel in a hundred is white in every channel is overexposed.
    const std::vector<uint8_t> pixels = ReadBack(host);
    if (pixels.empty())
        return {false, "gi_renderer.png could not be read back"};
    size_t white = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        white += pixels[i] >= 250 && pixels[i + 1] >= 250 && pixels[i + 2] >= 250 ? 1 : 0;
    const double whiteShare = double(white) / double(pixels.size() / 4);
    if (whiteShare > 0.01)
    {
        char note[96];
        std::snprintf(note, sizeof note, "gi_renderer.png is overexposed: %.1f %% of its pixels are white",
                      whiteShare * 100.0);
        return {false, note};
    }
    // The red box's face towards the camera is flat and lit alike from top
    // to bottom but for the ground's bounce near its foot: down the middle of
    // its red pixels (the column through x = 285), trimmed by a sixth at
    // either end, the red channel stays within a fifth of its mean, where
    // sparse sampling of the voxel volume drew bands.
    std::vector<int> reds;
    const int x = 285 * host.width / 640;
    for (int y = 0; y < host.height; ++y)
    {
        // The read-back bytes are blue, green, red, alpha.
        const uint8_t* px = &pixels[(size_t(y) * size_t(host.width) + size_t(x)) * 4];
        if (px[2] > 40 && px[2] > 2 * px[1] && px[2] > 2 * px[0])
            reds.push_back(px[2]);
    }
    if (reds.size() < 30)
        return {false, "gi_renderer.png does not show the red box's face where it should"};
    const size_t trim = reds.size() / 6;
    const auto [lo, hi] = std::minmax_element(reds.begin() + long(trim), reds.end() - long(trim));
    double mean = 0.0;
    for (auto r = reds.begin() + long(trim); r != reds.end() - long(trim); ++r)
        mean += *r;
    mean /= double(reds.size() - 2 * trim);
    if (double(*hi - *lo) > 0.2 * mean)
    {
        char note[120];
        std::snprintf(note, sizeof note, "gi_renderer.png draws bands down the red box's face: red from %d to %d",
                      *lo, *hi);
        return {false, note};
    }
    return {true, "boxes under the physical sky through the global-illumination renderer: soft sun shadows, "
                  "a cone-traced bounce, bloom, automatic exposure and edge blending"};
}
} // namespace Example
