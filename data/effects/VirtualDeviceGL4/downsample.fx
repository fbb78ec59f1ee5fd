// Halves "input": drawn as a screen quad into a target of half its size, each
// texel is the average of the 2 x 2 texels of "input" beneath it.
@effect downsample.fx
@parameter texture input=gInput

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gInput;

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
    // The quad's texel centre falls between four source texels; half a source
    // texel either way reaches the centre of each, whatever the sampler.
    vec2 h = 0.5 / vec2(textureSize(gInput, 0));
    FragColor = 0.25 * (texture(gInput, vTexCoord + vec2(-h.x, -h.y)) +
                        texture(gInput, vTexCoord + vec2(h.x, -h.y)) +
                        texture(gInput, vTexCoord + vec2(-h.x, h.y)) +
                        texture(gInput, vTexCoord + vec2(h.x, h.y)));
}
