// Copies "input" to the bound targets: a screen quad samples it at its texture
// coordinates (the multi-buffer view of the standard scripts draws with it).
@effect copy.fx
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
    FragColor = texture(gInput, vTexCoord);
}
