// One pass of a separable Gaussian blur of "input" along passScale ("1,0"
// across, "0,1" down), over the texels within width / 2 of each texel, with a
// standard deviation of width / 6; the weights are normalized.
@effect gaussianBlur.fx
@parameter texture input=gInput
@parameter float2 passScale 1 0
@parameter float width 25

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gInput;
uniform vec2 passScale;
uniform float width;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vTexCoord;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vTexCoord = TEXCOORD0;
}
@fragment
in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
void main()
{
    vec2 stepUV = passScale / vec2(textureSize(gInput, 0));
    float sigma = max(width / 6.0, 0.5);
    int radius = clamp(int(width * 0.5), 0, 64);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int k = -radius; k <= radius; ++k)
    {
        float w = exp(-0.5 * float(k * k) / (sigma * sigma));
        sum += w * texture(gInput, vTexCoord + stepUV * float(k));
        total += w;
    }
    FragColor = sum / total;
}
