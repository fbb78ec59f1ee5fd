#pragma once

namespace Vyx::Graphics
{
// The line-style effect's program for the OpenGL core device, in the
// effect-file format.
inline constexpr char kLineStyleEffectGL[] = R"(// Cuts the round outlines of the shader renderer's triangles.
@effect Vyx.Graphics.LineStyleEffect
@parameter float3 Color 1 1 1
@parameter float Opacity 1
@parameter float DepthPriority 0

@common
uniform mat4 WorldViewProjection;
uniform vec3 Color;
uniform float Opacity;
uniform float DepthPriority;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
layout(location = 7) in vec2 TEXCOORD1;
out vec2 vUV;
out vec2 vTriInfo;
void VS_LineStyle_Shader()
{
    vec4 p = WorldViewProjection * vec4(POSITION, 1.0);
    p.z -= 2.0 * p.w * DepthPriority;
    gl_Position = p;
    vUV = TEXCOORD0;
    vTriInfo = TEXCOORD1;
}
void main()
{
    VS_LineStyle_Shader();
}
@fragment
in vec2 vUV;
in vec2 vTriInfo;
layout(location = 0) out vec4 COLOR0;
void PS_LineStyle_Shader()
{
    if (vTriInfo.x > 1e-6 && dot(vUV, vUV) > 1.0)
        COLOR0 = vec4(Color, 0.0);
    else
        COLOR0 = vec4(Color, Opacity);
}
void main()
{
    PS_LineStyle_Shader();
}
)";
} // namespace Vyx::Graphics
