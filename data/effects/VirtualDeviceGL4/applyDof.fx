// Depth of field: mixes sharpScene into blurredScene by how far the depth in
// sceneZ (red) lies from centerOfFocus, reaching blurredScene at depthOfFocus
// away from it.
@effect applyDof.fx
@parameter texture sceneZ
@parameter texture sharpScene
@parameter texture blurredScene
@parameter float centerOfFocus 0.5
@parameter float depthOfFocus 0.25

@common
uniform mat4 WorldViewProjection;
uniform sampler2D sceneZ;
uniform sampler2D sharpScene;
uniform sampler2D blurredScene;
uniform float centerOfFocus;
uniform float depthOfFocus;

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
    float z = texture(sceneZ, vTexCoord).r;
    float blur = clamp(abs(z - centerOfFocus) / max(depthOfFocus, 1e-6), 0.0, 1.0);
    FragColor = mix(texture(sharpScene, vTexCoord), texture(blurredScene, vTexCoord), blur);
}
