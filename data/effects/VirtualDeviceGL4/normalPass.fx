// The surface normal as a colour: each drawn fragment writes its unit world
// normal n as n * 0.5 + 0.5 (the fragment harness's normal pass).
@effect normalPass.fx

@common
uniform mat4 WorldViewProjection;
uniform mat4 World;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
out vec3 vNormal;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vNormal = mat3(World) * NORMAL;
}
@fragment
in vec3 vNormal;
layout(location = 0) out vec4 FragColor;
void main()
{
    FragColor = vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
}
