// One pass of a separable filter of "input" along passScale ("1,0" across,
// "0,1" down). filterCoeffs holds sixteen weights, column after column: weight
// k applies to the texels k texels before and after (weight 0 to the texel
// itself), as the script callback ComputeFilterCoeffs writes them; the default
// passes the texture through.
@effect filter.fx
@parameter texture input=gInput
@parameter matrix filterCoeffs 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
@parameter float2 passScale 1 0

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gInput;
uniform mat4 filterCoeffs;
uniform vec2 passScale;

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
    vec4 sum = filterCoeffs[0][0] * texture(gInput, vTexCoord);
    for (int k = 1; k < 16; ++k)
    {
        float w = filterCoeffs[k / 4][k % 4];
        sum += w * (texture(gInput, vTexCoord + stepUV * float(k)) + texture(gInput, vTexCoord - stepUV * float(k)));
    }
    FragColor = sum;
}
