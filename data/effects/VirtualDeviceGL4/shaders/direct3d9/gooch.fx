// Gooch tone shading of the drawn items: from a cool tone facing away from the
// light to a warm one facing it, t = (1 + N.L) / 2 with N the item's world
// normal and L the direction towards the light (default (0, 0, -1): towards
// the eye of a camera looking along +z, so surfaces facing it are warm); a
// normal of no length shades halfway. Cool is CoolColor + SurfaceColor / 4, warm
// WarmColor + SurfaceColor / 2.
@effect gooch.fx
@parameter float3 SurfaceColor 0.75 0.75 0.75
@parameter float3 CoolColor 0 0 0.55
@parameter float3 WarmColor 0.3 0.3 0
@parameter float3 LightDirection 0 0 -1

@common
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform vec3 SurfaceColor;
uniform vec3 CoolColor;
uniform vec3 WarmColor;
uniform vec3 LightDirection;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
out vec3 vNormal;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vNormal = (World * vec4(NORMAL, 0.0)).xyz;
}
@fragment
in vec3 vNormal;
layout(location = 0) out vec4 FragColor;
void main()
{
    float n = length(vNormal);
    float l = length(LightDirection);
    float facing = n > 0.0 && l > 0.0 ? dot(vNormal / n, LightDirection / l) : 0.0;
    float t = 0.5 * (1.0 + facing);
    vec3 cool = CoolColor + 0.25 * SurfaceColor;
    vec3 warm = WarmColor + 0.5 * SurfaceColor;
    FragColor = vec4(mix(cool, warm, t), 1.0);
}
