// The bright areas of "input": a texel whose luminance (Rec. 709 weights)
// exceeds Threshold is kept, every other becomes transparent black.
@effect brightPass.fx
@parameter texture input=gInput
@parameter float Threshold 0.8

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gInput;
uniform float Threshold;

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
    vec4 c = texture(gInput, vTexCoord);
    float luminance = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    FragColor = luminance > Threshold ? c : vec4(0.0);
}
