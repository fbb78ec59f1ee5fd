// primitives.png: primitive solids and surfaces (a sphere, a torus, a cone on
// a box, a NURBS surface and a bounded plane for the ground) and curves (a circle and a NURBS
// curve) in a BSP world, drawn by the shadows stage: a shadow-map pass seen
// from the light, then the opaque pass, whose material (an effect of the
// host's own, given as text) is lit by the light and reads the shadow map.

#include <cmath>
#include <cstring>
#include <string>

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "pipeline/stages/draw/Draw3dShadowsStage.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "platform/objects/geometry/ListOfPoints3D.h"
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/NurbsCurveNode.h"
#include "primitives/surfaces/cones/ConeNode.h"
#include "primitives/surfaces/curved/SphereNode.h"
#include "primitives/surfaces/curved/TorusNode.h"
#include "primitives/surfaces/freeform/NurbsSurfaceNode.h"
#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "primitives/surfaces/solids/BoxNode.h"

namespace Example
{
namespace
{
// A diffuse material lit by one directional light, darkened where the shadow
// map (the depth seen from the light, in its red channel) holds something
// nearer the light. The map is looked up at nine texels for soft edges.
const char kShadowedMaterial[] = R"(@effect ExampleShadowedMaterial
@parameter float3 DiffuseColor 0.8 0.8 0.8
@parameter float3 AmbientColor 0.3 0.3 0.34
@parameter float3 LightDirection 0 -1 0
@parameter matrix LightViewProjection
@parameter texture ShadowMap

@common
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform vec3 DiffuseColor;
uniform vec3 AmbientColor;
uniform vec3 LightDirection;
uniform mat4 LightViewProjection;
uniform sampler2D ShadowMap;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vLight;
void main()
{
    vec4 p = vec4(POSITION, 1.0);
    gl_Position = WorldViewProjection * p;
    vNormal = mat3(World) * NORMAL;
    vWorld = (World * p).xyz;
    vLight = LightViewProjection * (World * p);
}
@fragment
in vec3 vNormal;
in vec3 vWorld;
in vec4 vLight;
layout(location = 0) out vec4 FragColor;
void main()
{
    vec3 ndc = vLight.xyz / vLight.w;
    // The map's first row is the top of the light's view.
    vec2 uv = vec2(0.5 + 0.5 * ndc.x, 0.5 - 0.5 * ndc.y);
    vec2 texel = 1.0 / vec2(textureSize(ShadowMap, 0));
    float lit = 0.0;
    vec3 n = vNormal;
    float diffuse = abs(dot(normalize(n), -normalize(LightDirection)));
    // Surfaces the light grazes need a larger bias against self-shadowing.
    float bias = clamp(0.002 * sqrt(1.0 - diffuse * diffuse) / max(diffuse, 0.05), 0.001, 0.02);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += ndc.z - bias > texture(ShadowMap, uv + vec2(x, y) * texel).r ? 0.0 : 1.0;
    lit /= 9.0;
    FragColor = vec4(min(AmbientColor * DiffuseColor + DiffuseColor * diffuse * lit, vec3(1.0)), 1.0);
}
)";

// Gives the interned string that effects and stage arguments are looked up by, so a key spelled
// differently from the name in the effect text finds nothing.
Objects::UString* N(const wchar* name)
{
    return Objects::Intern(name);
}
} // namespace

// Builds the light's matrices first, then materials that hold them together with a still unfilled
// shadow map, then the nodes, and last runs the stage that fills the map and draws. The order
// matters because the materials and the stage must share one light and one TextureInstance. The
// outcome carries the message of the first step that failed.
Outcome DrawPrimitives(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    // The effect is made from the text above; the length leaves out the terminating zero. The name
    // passed here matches the one on the text's @effect line.
    ARenderEffect* material = device->Caches().Effects().Acquire(
        kShadowedMaterial, std::strlen(kShadowedMaterial), N(u"ExampleShadowedMaterial"), nullptr, 0);
    ARenderEffect* depth = device->Caches().Effects().Acquire(N(u"Stock_DepthMap"));
    if (!material || !depth)
        return {false, "the shadowed material or Stock_DepthMap does not load"};

    // The light: a direction, and an orthographic view along it over the scene.
    const vec3<float> toLight{-0.45f, 1.0f, -0.35f};
    // For (-0.45, 1, -0.35) the squared length is 1.325 and the length about 1.151, which gives a
    // light direction of about (0.39, -0.87, 0.30). It points from the light into the scene; the
    // shader negates it again for the diffuse term.
    const float len = std::sqrt(toLight.x * toLight.x + toLight.y * toLight.y + toLight.z * toLight.z);
    const vec3<float> lightDirection{-toLight.x / len, -toLight.y / len, -toLight.z / len};
    // The eye sits 20 units from the origin towards the light, at about (-7.8, 17.4, -6.1). The
    // view runs mostly along y, so z serves as the up vector.
    const Objects::ADevMatrix lightView = Objects::ADevMatrix::LookAtMatrix(
        {toLight.x / len * 20.0f, toLight.y / len * 20.0f, toLight.z / len * 20.0f}, {0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 1.0f});
    // The scene's centre, 20 units from the eye, lies between the depth limits of 5 and 40.
    // Geometry moved outside this volume would be missing from the shadow map.
    const Objects::ADevMatrix lightProjection =
        Objects::ADevMatrix::ComputeOrthoProjection(15.0f, 15.0f, 5.0f, 40.0f, true);
    Objects::AutoPtr<ARenderCamera> lightCamera = Objects::MakeShared<ARenderCamera>(
        new Objects::SharedMatrix(lightView), new Objects::SharedMatrix(lightProjection));
    // View comes first, then projection, from the same two matrices as lightCamera. The shader
    // uses this product to find a point's texel in the map, so a change to one without the other
    // would shift the shadows.
    const Objects::ADevMatrix lightViewProjection = Objects::ADevMatrix::Multiply(lightView, lightProjection);

    // The shadow map the stage fills; every material instance reads it.
    Objects::AutoPtr<TextureInstance> shadowMap = Objects::MakeShared<TextureInstance>();
    // Each call makes an instance of its own, so colours stay separate while light and shadow map
    // are shared. AmbientColor is not set and keeps the default from the effect text. The returned
    // pointer lasts only until the end of the calling statement, so the node has to hold its own
    // reference after that.
    auto Material = [&](float r, float g, float b) {
        Objects::AutoPtr<EffectInstance> instance(material->NewInstance());
        instance->Parameter(N(u"DiffuseColor"))->AsFloat3(r, g, b);
        instance->Parameter(N(u"LightDirection"))->AsFloat3(lightDirection.x, lightDirection.y, lightDirection.z);
        instance->Parameter(N(u"LightViewProjection"))->AsMatrix(lightViewProjection.Data());
        instance->Parameter(N(u"ShadowMap"))->AsTexture(shadowMap.Get());
        return instance;
    };

    Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
    std::vector<Objects::AutoPtr<Graphics::APrimitiveNode>> nodes;
    // The identity matrix means the shapes below are given directly in world coordinates. The
    // nodes vector keeps a reference to each node until the function returns.
    auto Add = [&](Graphics::APrimitiveNode* node, EffectInstance* effect) {
        node->WorldMatrix(Objects::SharedMatrix::Identity(), true);
        node->EffectInst(effect);
        nodes.emplace_back(node);
        return world->Add(node);
    };
    // The &= on the following calls does not short-circuit, so later shapes are still added after
    // a failure and the check at the end sees it.
    bool added = Add(new Graphics::BoundedPlaneNode<float>(
                         new Objects::BoundedPlane<float>({-5.5f, 0.0f, -4.5f}, {11.0f, 0, 0}, {0, 0, 9.0f})),
                     Material(0.8f, 0.8f, 0.75f).Get());
    // A low box as a plinth for the cone.
    added &= Add(new Graphics::BoxNode<float>(new Objects::Box<float>({2.6f, 0.1f, 0.6f}, {1, 0, 0}, {0, 1, 0},
                                                                      {0, 0, 1}, 2.4f, 0.2f, 2.4f)),
                 Material(0.6f, 0.55f, 0.5f).Get());
    // With its centre at height 1.2 and a radius of 1.2, the sphere just touches the ground at y =
    // 0.
    added &= Add(new Graphics::SphereNode<float>(new Objects::Sphere<float>({-2.6f, 1.2f, 0.2f}, 1.2f)),
                 Material(0.85f, 0.25f, 0.2f).Get());
    added &= Add(new Graphics::TorusNode<double>(
                     new Objects::Torus<double>({0.4, 1.1, -1.6}, 1.0, 0.35, {0.5, 1.0, -0.6})),
                 Material(0.95f, 0.7f, 0.15f).Get());
    added &= Add(new Graphics::ConeNode<float>(new Objects::Cone<float>({2.6f, 0.2f, 0.6f}, {0, 1, 0}, 2.4f, 1.0f)),
                 Material(0.25f, 0.6f, 0.9f).Get());
    // A wavy NURBS sheet standing behind the others.
    std::vector<vec3<float>> sheet;
    // Fills 36 control points row by row, x running fastest from -3 to 3 and y rising from 0.3 to
    // 2.9. The factor on the sine makes the wave grow with height, from 0.2 in the lowest row to
    // 0.7 in the top one.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
        {
            const float x = -3.0f + 6.0f * float(i) / 5.0f, y = 0.3f + 2.6f * float(j) / 5.0f;
            sheet.push_back({x, y, 2.6f + 0.5f * std::sin(1.4f * x) * (0.4f + 0.2f * float(j))});
        }
    // The surface is cubic both ways. The 6 by 6 grid needs exactly 36 weights, so a new grid size
    // must be changed here as well; equal weights make it a plain B-spline.
    added &= Add(new Graphics::NurbsSurfaceNode<float>(
                     new Objects::NurbsSurface<float>(3, 3, 6, 6, sheet, std::vector<float>(36, 1.0f))),
                 Material(0.35f, 0.8f, 0.4f).Get());
    // Curves: a circle on the ground round the sphere and a NURBS curve over the scene.
    added &= Add(new Graphics::CircleNode<float>(new Objects::Circle<float>({-2.6f, 0.02f, 0.2f}, 1.7f, {0, 1, 0})),
                 Objects::AutoPtr<SolidEffectInstance>(Solid(*device, {0.1f, 0.1f, 0.1f}, eColorSourceInstance)).Get());
    Objects::ListOfPoints3D<float> control;
    // Seven points from x = -4 to 4 whose height alternates between 3.1 and 4.0, while z cycles
    // through -0.5, -0.2 and 0.1, so the curve bends in depth too.
    for (int i = 0; i < 7; ++i)
        control.Add({-4.0f + 8.0f * float(i) / 6.0f, 3.4f + ((i % 2) ? 0.6f : -0.3f), -0.5f + 0.3f * float(i % 3)});
    added &= Add(new Graphics::NurbsCurveNode<float>(
                     new Objects::NurbsCurve<float>(3, control, std::vector<float>(7, 1.0f))),
                 Objects::AutoPtr<SolidEffectInstance>(Solid(*device, {0.6f, 0.1f, 0.7f}, eColorSourceInstance)).Get());
    if (!added)
        return {false, "a primitive was not added to the world"};

    // The stage draws into targets of its own size; the picture is its colour target.
    ATarget* colour = device->Caches().Targets().AcquireTarget(host.width, host.height, Objects::EFORMAT_R8G8B8A8_UNORM);
    // Both targets are acquired by hand and must be released at the end of the function, whatever
    // happens in between.
    ATarget* depthStencil =
        device->Caches().Targets().AcquireTarget(host.width, host.height, Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<Graphics::Draw3dShadowsStage> stage(new Graphics::Draw3dShadowsStage(device));
    Outcome outcome{false, "the shadows stage does not start"};
    // The stage is initialized only when both targets exist; if any of the three fails, the
    // outcome set above stands.
    if (colour && depthStencil && stage->Initialize(true))
    {
        Objects::AutoPtr<ARenderCamera> camera = LookAt({5.5f, 5.0f, -8.5f}, {0.0f, 1.0f, 0.5f}, 0.75f,
                                                        float(host.width) / float(host.height), 0.5f, 60.0f);
        Objects::AutoPtr<EffectInstance> depthInstance(depth->NewInstance());
        AParameterSet& args = stage->Arguments();
        args[N(u"World")]->AsWorld(world.Get());
        args[N(u"Camera")]->AsCamera(camera.Get());
        args[N(u"Target")]->AsTarget(colour);
        args[N(u"DepthStencil")]->AsTarget(depthStencil);
        args[N(u"BackgroundColor")]->AsFloat4(0.78f, 0.84f, 0.92f, 1.0f);
        // This must be the camera whose matrices went into LightViewProjection, since the
        // materials look the map up with those.
        args[N(u"Light View")]->AsCamera(lightCamera.Get());
        args[N(u"Shadow Map Effect Instance")]->AsEffectInstance(depthInstance.Get());
        // At this size a texel covers about 15 / 1024 = 0.015 units of the scene. The shader asks
        // the texture for its size, so the materials need no change with it, but the success
        // message names the number.
        args[N(u"Shadow Map Resolution")]->AsInt(1024);
        // The same TextureInstance the materials already hold, which is how they come to see the
        // map without being touched again.
        args[N(u"Shadow Map Texture")]->AsTexture(shadowMap.Get());
        device->BeginFrame(nullptr);
        device->BeginDraw();
        // The result is kept rather than returned at once, so that the frame is submitted and
        // closed even when the stage fails.
        const bool ran = stage->Run(0.0, nullptr);
        device->Submit(eSubmitFlush);
        device->EndDraw(false);
        device->EndFrame();
        if (!ran)
            outcome = {false, "the shadows stage did not run"};
        else if (!SavePicture(host, "primitives.png", colour))
            outcome = {false, "primitives.png could not be written"};
        else
            outcome = {true, "a sphere, a torus, a cone, a NURBS surface, a circle and a NURBS curve, lit, "
                             "with shadows from a 1024 x 1024 shadow map"};
    }
    // The stage's arguments refer to both targets, so the stage goes before they are released.
    stage = nullptr;
    if (colour)
        colour->Release();
    if (depthStencil)
        depthStencil->Release();
    return outcome;
}
} // namespace Example
