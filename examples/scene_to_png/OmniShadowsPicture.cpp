// omni_shadows.png: a point light low over a floor among pillars and boxes.
// ShadowHelper renders the light's cube shadow map (the faces the scene box
// needs) and installs it on the light; the scene is then drawn with a
// material of the host's own that looks the map up by direction from the
// light, so shadows fall away from the light on every side.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/Shadower.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"
#include "utilities/shadows/ShadowHelper.h"

namespace Example
{
namespace
{
// Vertex colours lit by a point light, darkened where the cube shadow map
// holds something nearer the light in the same direction. The map keeps the
// distance from the light scaled over ShadowRange (0 at x, 1 at y).
const char kOmniMaterial[] = R"(@effect ExampleOmniShadowMaterial
@parameter float3 LightPosition 0 0 0
@parameter float2 ShadowRange 0 1
@parameter texture ShadowCube

@common
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform vec3 LightPosition;
uniform vec2 ShadowRange;
uniform samplerCube ShadowCube;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 2) in vec4 COLOR;
out vec3 vWorld;
out vec4 vColour;
void main()
{
    vec4 p = vec4(POSITION, 1.0);
    gl_Position = WorldViewProjection * p;
    vWorld = (World * p).xyz;
    vColour = COLOR;
}
@fragment
in vec3 vWorld;
in vec4 vColour;
layout(location = 0) out vec4 FragColor;
void main()
{
    vec3 toLight = LightPosition - vWorld;
    float distance = length(toLight);
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    float diffuse = abs(dot(n, toLight / distance));
    float depth = (distance - ShadowRange.x) / (ShadowRange.y - ShadowRange.x);
    float lit = depth - 0.004 > texture(ShadowCube, -toLight).r ? 0.0 : 1.0;
    float falloff = 1.0 / (1.0 + 0.04 * distance * distance);
    vec3 c = vColour.rgb * (0.18 + 1.6 * diffuse * lit * falloff);
    FragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

Objects::UString* N(const wchar* name)
{
    return Objects::Intern(name);
}
} // namespace

Outcome DrawOmniShadows(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    ARenderEffect* material = device->Caches().Effects().Acquire(
        kOmniMaterial, std::strlen(kOmniMaterial), N(u"ExampleOmniShadowMaterial"), nullptr, 0);
    if (!material)
        return {false, "the omnidirectional shadow material does not load"};
    Objects::AutoPtr<EffectInstance> shading(material->NewInstance());

    // A floor, a ring of pillars around the light and a few low boxes.
    struct Block
    {
        vec3<float> lo, hi, colour;
    };
    std::vector<Block> blocks = {{{-8.0f, -0.2f, -8.0f}, {8.0f, 0.0f, 8.0f}, {0.85f, 0.82f, 0.75f}}};
    for (int i = 0; i < 8; ++i)
    {
        const float a = 6.2831853f * float(i) / 8.0f + 0.3f;
        const float x = 2.6f * std::cos(a), z = 2.6f * std::sin(a);
        const float h = 1.2f + 0.35f * float(i % 3);
        blocks.push_back({{x - 0.25f, 0.0f, z - 0.25f}, {x + 0.25f, h, z + 0.25f}, {0.75f, 0.35f, 0.3f}});
    }
    blocks.push_back({{-1.3f, 0.0f, 0.8f}, {-0.7f, 0.5f, 1.4f}, {0.3f, 0.5f, 0.8f}});
    blocks.push_back({{0.9f, 0.0f, -1.1f}, {1.5f, 0.7f, -0.5f}, {0.3f, 0.7f, 0.4f}});
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    std::vector<Graphics::ARenderNode*> list;
    Objects::SBox3 sceneBox;
    for (const Block& b : blocks)
    {
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(shading.Get(), Box(device, b.lo, b.hi, b.colour)));
        list.push_back(node.Get());
        nodes.push_back(node);
        sceneBox.IncludeBox(Objects::SBox3(vec3<double>{b.lo.x, b.lo.y, b.lo.z}, vec3<double>{b.hi.x, b.hi.y, b.hi.z}));
    }
    Graphics::ListWorld world(list.data(), 0, int(list.size()));

    // The light and its cube shadow map.
    using Graphics::Utilities::ShadowHelper;
    LightInstance light(eLightPoint, true);
    light.LightProperties().Position({0.0f, 1.6f, 0.0f});
    light.LightProperties().Range(30.0f);
    Objects::AutoPtr<Objects::ARefCounted> map =
        ShadowHelper::CreateShadowMap(*device, ShadowHelper::eDepth, eLightPoint, 512, 0);
    if (!map)
        return {false, "the cube shadow map could not be made"};
    Objects::AutoPtr<ARenderCamera> camera = LookAt({7.5f, 8.0f, -9.5f}, {0.0f, 0.0f, 0.0f}, 0.75f,
                                                    float(host.width) / float(host.height), 0.5f, 60.0f);
    if (!ShadowHelper::UpdateShadowMap(*device, *map, world, light, *camera, sceneBox, sceneBox,
                                       ShadowHelper::eDepth, 0, 0, 0, {0.0f, 0.0f}))
        return {false, "the shadow map was not rendered"};
    AParameter* range = light.Shadower() ? light.Shadower()->Parameters()[N(u"range")] : nullptr;
    if (!range || !light.LightProperties().ShadowMap())
        return {false, "the light has no shadower or shadow map"};
    const vec3<float>& at = light.LightProperties().Position();
    shading->Parameter(N(u"LightPosition"))->AsFloat3(at.x, at.y, at.z);
    shading->Parameter(N(u"ShadowRange"))->AsFloat2(range->AsFloat2().x, range->AsFloat2().y);
    shading->Parameter(N(u"ShadowCube"))->AsTexture(light.LightProperties().ShadowMap());

    Graphics::ListOfAgents* agents = StandardAgents(nullptr);
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    const float sky[4] = {0.08f, 0.09f, 0.12f, 1.0f};
    DrawFrame(host, &world, *camera, pipeline, sky);
    if (!SavePicture(host, "omni_shadows.png"))
        return {false, "omni_shadows.png could not be written"};
    return {true, std::to_string(blocks.size()) +
                      " blocks around a point light, shadowed through its 512-texel cube depth map"};
}
} // namespace Example
