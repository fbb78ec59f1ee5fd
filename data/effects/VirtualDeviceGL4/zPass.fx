// Depth only: each drawn fragment writes its window depth (0 near, 1 far) into
// the red channel of the bound target.
@effect zPass.fx

@common
uniform mat4 WorldViewProjection;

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
    FragColor = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
