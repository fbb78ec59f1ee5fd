// A over B, both with premultiplied alpha: A + B * (1 - alpha of A).
@effect over.fx
@parameter texture A
@parameter texture B

@common
uniform mat4 WorldViewProjection;
uniform sampler2D A;
uniform sampler2D B;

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
    vec4 a = texture(A, vTexCoord);
    FragColor = a + texture(B, vTexCoord) * (1.0 - a.a);
}
