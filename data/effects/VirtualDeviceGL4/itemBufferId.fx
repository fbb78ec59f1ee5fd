// Item buffer ids: every drawn line pixel holds its line's id (an integer
// carried as a float in the first texture coordinate) as four exact bytes,
// the lowest in the first channel.
@effect itemBufferId.fx

@common
uniform mat4 WorldViewProjection;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
flat out uint vId;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vId = uint(max(TEXCOORD0.x, 0.0) + 0.5);
}
@fragment
flat in uint vId;
layout(location = 0) out vec4 FragColor;
void main()
{
    uvec4 bytes = uvec4(vId & 255u, (vId >> 8) & 255u, (vId >> 16) & 255u, (vId >> 24) & 255u);
    FragColor = vec4(bytes) / 255.0;
}
