// Edges of "input" drawn dark on white: per colour channel the Sobel
// gradients over the 3x3 texels around the pixel (each divided by 4, the
// texels past the border repeating the edge), the edge strength the length
// of the six gradients together, at most 1, and the pixel 1 - strength.
@effect edgeDetect.fx
@parameter texture input=gInput

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gInput;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
}
@fragment
layout(location = 0) out vec4 FragColor;
vec3 texel(ivec2 at)
{
    ivec2 last = textureSize(gInput, 0) - 1;
    return texelFetch(gInput, clamp(at, ivec2(0), last), 0).rgb;
}
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec3 gx = (texel(p + ivec2(1, -1)) + 2.0 * texel(p + ivec2(1, 0)) + texel(p + ivec2(1, 1)) -
               texel(p + ivec2(-1, -1)) - 2.0 * texel(p + ivec2(-1, 0)) - texel(p + ivec2(-1, 1))) / 4.0;
    vec3 gy = (texel(p + ivec2(-1, 1)) + 2.0 * texel(p + ivec2(0, 1)) + texel(p + ivec2(1, 1)) -
               texel(p + ivec2(-1, -1)) - 2.0 * texel(p + ivec2(0, -1)) - texel(p + ivec2(1, -1))) / 4.0;
    float strength = min(sqrt(dot(gx, gx) + dot(gy, gy)), 1.0);
    FragColor = vec4(vec3(1.0 - strength), 1.0);
}
