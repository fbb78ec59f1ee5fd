// environment_lighting.png: two spheres lit by nothing but an environment
// (a sky, bright towards a low sun, over brown ground). The image-based-
// lighting generator turns the environment into a diffuse map and a glossy
// volume on the device; the maps are installed in an IBLInstance of the
// scheme the spheres are drawn with, and "Stock_BasicMaterial" samples them:
// the left sphere matte, the right one glossy.

#include <cmath>
#include <vector>

#include "Example.h"

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/IBLInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "renderers/ibl/IBLUtilities.h"

namespace Example
{
namespace
{
// The environment in a direction: a sky from pale at the horizon to deep
// blue above, a warm sun, brown ground below.
vec3<float> Environment(const vec3<float>& d)
{
    // The early return also guards the square root further down, which would give NaN for a
    // negative height.
    if (d.y < 0.0f)
        return {0.35f, 0.22f, 0.12f};
    // The vector is very nearly of unit length (0.25 + 0.16 + 0.59 = 1.00), so s is close to the
    // cosine of the angle to the sun. If you move the sun, keep it normalised, because the 64th
    // power magnifies any error in length.
    const vec3<float> sun{-0.5f, 0.4f, -0.77f};
    // Directions facing away from the sun clamp to 0 and get no glow. At 10 degrees off the sun s
    // is about 0.985, and its 64th power has already dropped to about 0.37.
    const float s = std::max(0.0f, d.x * sun.x + d.y * sun.y + d.z * sun.z);
    // The root makes the sky darken fastest near the horizon: a height of 0.25 is already halfway
    // to the colour overhead.
    const float t = std::sqrt(d.y);
    // Near the sun red and green exceed 5, far above display white, so the image has to be kept in
    // a float format.
    return {0.55f - 0.4f * t + 6.0f * std::pow(s, 64.0f), 0.7f - 0.35f * t + 5.0f * std::pow(s, 64.0f),
            0.95f + 4.0f * std::pow(s, 64.0f)};
}

// The environment as a latitude-longitude image, row 0 at +y.
ASimpleTexture* LatLongEnvironment(int width, int height)
{
    // Four floats per texel, to match the RGBA float format given to the texture.
    std::vector<float> texels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Angles are taken at texel centres, so no row falls exactly on a pole and no column
            // is sampled twice at the seam.
            const float theta = (float(y) + 0.5f) * 3.1415927f / float(height);
            const float phi = (float(x) + 0.5f) * 2.0f * 3.1415927f / float(width);
            // Column 0 looks towards +z, a quarter of the width towards -x, and the middle towards
            // -z. The sun therefore lands near column 209 of 512. The map generator has to read
            // the image with this same layout, or the light would come from the wrong side.
            const vec3<float> c = Environment(
                {-std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta)});
            float* t = texels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            t[0] = c.x, t[1] = c.y, t[2] = c.z, t[3] = 1.0f;
        }
    return new ASimpleTexture(eRasterKind2D, width, height, 1, Objects::EFORMAT_R32G32B32A32_FLOAT, texels.data());
}

// Makes a unit sphere with normals but no vertex colours, since the material supplies the colour.
// Returns null if the sphere cannot be sampled; the caller tests for that and owns the mesh.
SimpleMesh* SphereMesh(AVirtualDevice* device)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFNormal));
    IndexBufferBuilder ib(64);
    Objects::Sphere<float> sphere(vec3<float>{0, 0, 0}, 1.0f);
    if (!sphere.GetSamplePoints(&vb, &ib, 64, 64, vec3<double>{0, 0, 0}, true))
        return nullptr;
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(device, 0, 3, 2, true),
                          ib.ToIndexBuffer(device, false, 0, 3, 2, true));
}
} // namespace

// The maps are generated before the frame begins and reach the spheres only through the scheme set
// on the draw context, so the same dc must be used for generating, installing and drawing.
Outcome DrawEnvironmentLighting(Host& host)
{
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(host.device);
    Objects::AutoPtr<ASimpleTexture> environment = LatLongEnvironment(512, 256);
    Objects::AutoPtr<TextureInstance> source = new TextureInstance(environment.Get());
    Objects::AutoPtr<IBLInstance> ibl = new IBLInstance();
    // The shininess values 1 and 64 passed here are the same two the balls below are drawn with;
    // change them together.
    const auto dimension = Graphics::IBLImageGeneratorFragment::eDimension128x64;
    if (!Utilities::GenerateIBLMapsFromShininess(*dc, *ibl, *source, 1.0f, 64.0f, 4, dimension, true, false, false,
                                                 0.0f, 0.0f, 0.0f))
        return {false, "the image-based-lighting maps could not be made"};
    Objects::AutoPtr<GraphicScheme> scheme = new GraphicScheme();
    scheme->AddInstance(ibl.Get());
    dc->GlobalGraphicScheme(scheme.Get());

    Objects::AutoPtr<SimpleMesh> sphere = SphereMesh(host.device);
    ARenderEffect* effect = host.device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    if (!sphere || !effect)
        return {false, "no sphere or no stock material"};
    // The eye is on the -z side, as the sun is, so the sun stands behind the viewer and brightens
    // the halves of the spheres that the picture shows.
    Objects::AutoPtr<ARenderCamera> camera =
        LookAt({0, 0.6f, -6.5f}, {0, 0, 0}, 0.75f, float(host.width) / float(host.height), 0.5f, 50.0f);
    camera->Activate(*dc);
    host.device->BeginFrame(nullptr);
    host.device->BeginDraw();
    host.device->BindTargets(1, &host.colour, host.depth);
    host.device->Viewport(nullptr);
    const float backdrop[4] = {0.08f, 0.08f, 0.1f, 1.0f};
    host.device->Clear(eClearAll, backdrop, 1.0f, 0);
    // A default state is set explicitly, so the drawing does not depend on the depth state left by
    // earlier work on the device.
    host.device->SetDepthStencilState(ADepthStencilState());
    struct Ball
    {
        float x;
        vec3<float> diffuse, specular;
        float shininess;
    };
    // The matte ball has no specular part at all. The glossy one keeps a little diffuse, and its
    // two colours add up to 1 (0.15 + 0.85).
    const Ball balls[2] = {{-1.25f, {0.9f, 0.9f, 0.9f}, {0, 0, 0}, 1.0f},
                           {1.25f, {0.15f, 0.15f, 0.15f}, {0.85f, 0.85f, 0.85f}, 64.0f}};
    for (const Ball& b : balls)
    {
        // Each ball gets its own instance, so the second ball's colours cannot overwrite the
        // first's.
        Objects::AutoPtr<EffectInstance> material = effect->NewInstance();
        auto* basic =
            static_cast<BasicMaterialEffectInstance*>(material->GetInterface(BasicMaterialEffectInstance::InterfaceID()));
        if (!basic)
            return {false, "the stock material has no basic instance"};
        // Ambient here and the light colour below are both black, which leaves the environment
        // maps as the only source of light.
        basic->AmbientColor({0, 0, 0});
        basic->DiffuseColor(b.diffuse);
        basic->SpecularColor(b.specular);
        material->Parameter(Objects::Intern(u"Shininess"))->AsFloat(b.shininess);
        material->Parameter(Objects::Intern(u"LightColor"))->AsFloat3(0, 0, 0);
        Objects::AutoPtr<Objects::SharedMatrix> world = new Objects::SharedMatrix();
        // M41 is the x translation in a row-vector matrix. With radius 1 the balls span -2.25 to
        // -0.25 and 0.25 to 2.25, leaving a gap of half a unit.
        world->Matrix().M41(b.x);
        Objects::AutoPtr<RenderItem> item = new RenderItem(material.Get(), sphere.Get());
        item->WorldMatrix(world.Get());
        item->Draw(*dc);
    }
    host.device->Submit(eSubmitFlush);
    host.device->EndDraw(false);
    host.device->EndFrame();
    // Locals are released in reverse order, the scheme before dc, so the context is made to let go
    // of the scheme first.
    dc->GlobalGraphicScheme(nullptr);
    if (!SavePicture(host, "environment_lighting.png"))
        return {false, "could not write the picture"};
    return {true, "two spheres lit only by an environment's image-based-lighting maps (matte and glossy)"};
}
} // namespace Example
