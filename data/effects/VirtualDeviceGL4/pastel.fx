// "input" in pastel colours: each colour moved a quarter of the way to its
// grey (luminance 0.299 r + 0.587 g + 0.114 b), then half way to white.
@effect pastel.fx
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
void main()
{
    vec3 c = texelFetch(gInput, ivec2(gl_FragCoord.xy), 0).rgb;
    vec3 soft = mix(c, vec3(dot(c, vec3(0.299, 0.587, 0.114))), 0.25);
    FragColor = vec4(0.5 + 0.5 * soft, 1.0);
}
