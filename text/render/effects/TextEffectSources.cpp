/*
 * Assembles the GLSL programs of the glyph and background effects from string pieces joined at
 * compile time, and hands each out as a pointer and a length. Pieces are cut inside functions and
 * even inside an #if, so a piece is valid only between its neighbours and the join order is part
 * of the program. A vertex stage's head declares position, kPlaceVertex derives p and the clip
 * distances from it, and the tail writes p to gl_Position. The Main fragment stages send colour
 * and alpha through WriteColor, except under CLEARTYPE, where the outputs are written directly.
 */
#include "text/render/effects/TextEffectSources.h"

#include <array>

namespace Vyx::Text::TextEffectSources
{

namespace
{
// The texts joined into one array at compile time, with one terminating zero.
template <size_t... N> constexpr auto Join(const char (&... parts)[N])
{
    // Each N counts its literal's own terminating zero, so one is taken off per part and one added
    // for the whole: "ab" and "c" have sizes 3 and 2, giving 3 + 2 - 2 + 1 = 4 characters. The
    // braces zero the array, so the last element is already the terminator.
    std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
    size_t at = 0;
    // The comma fold below runs this once per part, left to right, with the write position carried
    // from one part to the next.
    auto append = [&](const char* part, size_t size)
    {
        // Stops one short of size to drop the part's zero, which would otherwise end the text
        // early for a reader that stops at it.
        for (size_t i = 0; i + 1 < size; ++i)
            joined[at++] = part[i];
    };
    (append(parts, N), ...);
    return joined;
}

// Pieces both effects' programs share. The clip distances and the depth of a
// vertex stage's position (its draw-order z, or its depth priority).
constexpr char kPlaceVertex[] = R"VYXFX(    vec4 world = World * position;
    for (int i = 0; i < 8; ++i)
        gl_ClipDistance[i] = i < ClippingPlaneCount ? dot(ClippingPlanes[i], world) : 1.0;
    vec4 p = WorldViewProjection * position;
#ifdef DRAW_ORDER_Z
    p.z = p.w * (DrawOrderZ + DRAWORDERZ - 1.0);
#else
    p.z -= p.w * DepthPriority * 2.0;
#endif
)VYXFX";
// The colour outputs of a fragment stage and WriteColor, which gives a
// pixel's colour in the form the scheme's transparency mode composes (with
// the linked-list records when that mode keeps every fragment). Both
// effects' fragment stages declare them.
constexpr char kColorOutput[] = R"VYXFX(#if defined(WEIGHTED_AVERAGE) || defined(WEIGHTED_PRODUCT)
layout(location = 0) out vec4 FragColor;
layout(location = 1) out vec4 FragWeight;
#else
layout(location = 0) out vec4 FragColor;
#endif
#ifdef LINKED_LIST_OIT
// The device supplies the viewport's pixel size under this name.
#define ViewportPixelSize ViewportSize
uniform vec2 ViewportSize;
layout(early_fragment_tests) in;
// Records of three words (colour, depth and coverage, next record) after
// the record counter, and the head record of each pixel's list.
layout(std430) buffer FragmentLinkBuffer
{
    uint FragmentCount;
    uint FragmentLinks[];
};
layout(std430) buffer StartOffsetBuffer
{
    uint StartOffsets[];
};
void AppendFragment(vec3 rgb, float alpha)
{
    uvec2 pixel = uvec2(gl_FragCoord.xy);
    uint head = pixel.x + pixel.y * uint(ViewportPixelSize.x);
    if (head >= uint(StartOffsets.length()))
        return;
    uint index = atomicAdd(FragmentCount, 1u);
    if (3u * index + 2u >= uint(FragmentLinks.length()))
        return;
    vec3 c = clamp(rgb, 0.0, 1.0) * 255.0;
    uint colour = (uint(c.r) << 24) | (uint(c.g) << 16) | (uint(c.b) << 8) | (uint(alpha * 255.0) & 0xFFu);
    uint depth = (uint(clamp(gl_FragCoord.z, 0.0, 1.0) * 16777215.0) << 8) | (uint(gl_SampleMaskIn[0]) & 0xFFu);
    FragmentLinks[3u * index] = colour;
    FragmentLinks[3u * index + 1u] = depth;
    FragmentLinks[3u * index + 2u] = atomicExchange(StartOffsets[head], index);
}
#endif
// The pixel's colour, in the form the scheme's transparency mode composes.
void WriteColor(vec3 rgb, float alpha)
{
#if defined(WEIGHTED_PRODUCT)
    float depthWeight = pow(1.0 - gl_FragCoord.z, 6.0);
#ifdef TARGET_16BIT
    float weight = alpha * clamp(3000.0 * depthWeight, 1e-4, 3000.0);
#else
    float weight = alpha * clamp(1e20 * depthWeight, 1e-19, 1e20);
#endif
    FragColor = vec4(rgb * alpha * weight, alpha);
    FragWeight = vec4(alpha * weight);
#elif defined(WEIGHTED_AVERAGE)
    FragColor = max(vec4(0.0), vec4(rgb * alpha, alpha));
    FragWeight = vec4(1.0);
#else
    FragColor = vec4(rgb, alpha);
#endif
#ifdef LINKED_LIST_OIT
    AppendFragment(rgb, alpha);
#endif
}
)VYXFX";

// Glyphs: textured quads (plain coverage in the texture's alpha, or ClearType
// coverage per channel) or outline triangles whose curved edges are covered
// per pixel from their curve coordinates. "SHADER" is taken when neither
// "SHADER" nor "TEXTURED" is defined. The technique "Main", its vertex stage
// up to the position's placing, the rest of it, then its fragment stage.
constexpr char kTextMainHead[] = R"VYXFX(@effect TextEffect
@parameter float3 Color 1 1 1
@parameter float Opacity 1
@parameter texture Texture
@parameter bool UseDrawOrderZ 0
@parameter bool UseInstancingDraw 0
@parameter bool UseExtraColor 0
@parameter bool UseVertexColor 0
@parameter bool VertexColorIsDword 0

@common
#if !defined(SHADER) && !defined(TEXTURED)
#define SHADER 1
#endif
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform vec4 ExtraColorAndAlpha;
uniform vec3 Color;
uniform float Opacity;
uniform sampler2D Texture;
uniform float DrawOrderZ;
uniform float DepthPriority;
uniform bool VertexColorIsDword;
uniform vec4 ClippingPlanes[8];
uniform int ClippingPlaneCount;
uniform int AlphaTestFunction;
uniform float AlphaTestReference;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 2) in vec4 COLOR0;
layout(location = 5) in float DRAWORDERZ;
layout(location = 6) in vec2 TEXCOORD0;
layout(location = 7) in vec4 TEXCOORD1;
layout(location = 8) in vec4 TEXCOORD2;
layout(location = 9) in vec4 TEXCOORD3;
layout(location = 10) in vec4 TEXCOORD4;
layout(location = 11) in vec4 TEXCOORD5;
layout(location = 12) in vec4 TEXCOORD6;
out vec4 vColor;
out vec2 vUV;
out vec2 vFlags;
out float gl_ClipDistance[8];
void main()
{
    vec4 position = vec4(POSITION, 1.0);
#if defined(TEXTURED) && defined(USE_INSTANCING)
    position = mat4(TEXCOORD1, TEXCOORD2, TEXCOORD3, TEXCOORD4) * position;
#endif
)VYXFX";
// For outlines TEXCOORD0 and TEXCOORD1 carry curve coordinates and flags; for instanced quads
// TEXCOORD1 to TEXCOORD4 are a matrix, TEXCOORD5 the colour and TEXCOORD6 a texture rectangle,
// where corner (0, 0) picks its xy and (1, 1) its zw. Vertex colours win over the instance colour
// when both macros are set. The piece ends inside an open #else, which kColorOutput must fill and
// the next piece closes.
constexpr char kTextMainVertexTail[] = R"VYXFX(    gl_Position = p;
#ifdef SHADER
    vUV = TEXCOORD0;
    vFlags = TEXCOORD1.xy;
    vColor = vec4(Color, Opacity);
#else
#if defined(VERTEX_COLORS)
    vColor = VertexColorIsDword ? COLOR0.bgra : COLOR0;
#elif defined(USE_INSTANCING)
    vColor = TEXCOORD5;
#elif defined(EXTRA_COLOR)
    vColor = vec4(1.0, 1.0, 1.0, Opacity);
#else
    vColor = vec4(Color, Opacity);
#endif
#ifdef USE_INSTANCING
    vUV = mix(TEXCOORD6.xy, TEXCOORD6.zw, TEXCOORD0);
#else
    vUV = TEXCOORD0;
#endif
    vFlags = vec2(0.0);
#endif
}
@fragment
in vec4 vColor;
in vec2 vUV;
in vec2 vFlags;
#if defined(CLEARTYPE) && !defined(NDCOLORBLEND)
layout(location = 0, index = 0) out vec4 FragColor;
layout(location = 0, index = 1) out vec4 FragCoverage;
#elif defined(CLEARTYPE)
layout(location = 0) out vec4 FragColor;
#else
)VYXFX";
constexpr char kTextMainFragment[] = R"VYXFX(#endif
bool AlphaTest(float alpha)
{
    const float e = 1e-5;
    switch (AlphaTestFunction)
    {
    case 1: return false;
    case 2: return alpha < AlphaTestReference - e;
    case 3: return abs(alpha - AlphaTestReference) <= e;
    case 4: return alpha <= AlphaTestReference + e;
    case 5: return alpha > AlphaTestReference + e;
    case 6: return abs(alpha - AlphaTestReference) >= e;
    case 7: return alpha >= AlphaTestReference - e;
    default: return true;
    }
}
void main()
{
#ifdef SHADER
#ifdef EXTRA_COLOR
    vec3 color = ExtraColorAndAlpha.rgb;
#else
    vec3 color = Color;
#endif
    float a = Opacity * ExtraColorAndAlpha.w;
    float alpha = a;
    if (vFlags.x <= 0.5)
    {
        // Signed distance in pixels to the curve u^2 - v = 0.
        vec2 dx = dFdx(vUV), dy = dFdy(vUV);
        float g = vUV.x * vUV.x - vUV.y;
        float gx = 2.0 * vUV.x * dx.x - dx.y;
        float gy = 2.0 * vUV.x * dy.x - dy.y;
        float d = g / max(sqrt(gx * gx + gy * gy), 1e-12);
        if (vFlags.y > 0.5)
            alpha = d < -0.5 ? a : (d < 0.5 ? a * (0.5 - d) : 0.0);
        else
            alpha = d > 0.5 ? a : (d > -0.5 ? a * (0.5 + d) : 0.0);
    }
    if (alpha < 0.001953125 || !AlphaTest(alpha))
        discard;
    WriteColor(color, alpha);
#else
    vec4 t = texture(Texture, vUV);
    float a = vColor.a * ExtraColorAndAlpha.w;
#ifdef EXTRA_COLOR
    vec3 color = ExtraColorAndAlpha.rgb;
#else
    vec3 color = vColor.rgb;
#endif
#ifdef CLEARTYPE
    if (t.a < 0.001953125)
        discard;
    vec4 coverage = t * a;
#ifdef NDCOLORBLEND
    // Pass P0: the destination is scaled by one minus the coverage.
    FragColor = coverage;
#else
    FragColor = vec4(color, a);
    FragCoverage = coverage;
#endif
#else
    float alpha = t.a * a;
    if (alpha < 0.001953125 || !AlphaTest(alpha))
        discard;
    WriteColor(color, alpha);
#endif
#endif
}

@technique ClearTypeTwoPass
@pass P0
)VYXFX";
// The two passes of the technique "ClearTypeTwoPass" share their vertex
// stage; what follows it in the first pass and in the second.
constexpr char kTwoPassVertexHead[] = R"VYXFX(@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 5) in float DRAWORDERZ;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vUV;
out float gl_ClipDistance[8];
void main()
{
    vec4 position = vec4(POSITION, 1.0);
)VYXFX";
// Ends with a single plain output, so kColorOutput must not be joined in here: it would declare
// FragColor a second time.
constexpr char kTwoPassVertexTail[] = R"VYXFX(    gl_Position = p;
    vUV = TEXCOORD0;
}
@fragment
in vec2 vUV;
layout(location = 0) out vec4 FragColor;
)VYXFX";
// Outputs the coverage of each channel, by which this pass dims the destination. Coverage 0.5 at
// opacity 0.5 and extra alpha 1 gives 0.25, leaving 0.75 of what was there; the second pass then
// adds 0.25 of the text colour. The text ends by opening P1, which needs its own vertex stage.
constexpr char kTwoPassFirst[] = R"VYXFX(void main()
{
    vec4 t = texture(Texture, vUV);
    if (t.a < 0.001953125)
        discard;
    FragColor = t * Opacity * ExtraColorAndAlpha.w;
}
@pass P1
)VYXFX";
// Repeats the first pass's discard test and alpha product; if either differed, the share of colour
// added would no longer match the share of destination removed. The colour comes from uniforms
// because this technique's vertex stage passes on nothing but vUV.
constexpr char kTwoPassSecond[] = R"VYXFX(void main()
{
    // Pass P1: colour times coverage is added.
    vec4 t = texture(Texture, vUV);
    if (t.a < 0.001953125)
        discard;
    float a = Opacity * ExtraColorAndAlpha.w;
#ifdef EXTRA_COLOR
    vec3 color = ExtraColorAndAlpha.rgb;
#else
    vec3 color = Color;
#endif
    FragColor = vec4(t.rgb * color * a, 1.0);
}
)VYXFX";
// The shared vertex pieces appear once in each of the two passes because every pass carries
// complete stages. A change to kPlaceVertex therefore reaches all three vertex stages here and the
// background's as well.
constexpr auto kText = Join(kTextMainHead, kPlaceVertex, kTextMainVertexTail, kColorOutput, kTextMainFragment,
                            kTwoPassVertexHead, kPlaceVertex, kTwoPassVertexTail, kTwoPassFirst,
                            kTwoPassVertexHead, kPlaceVertex, kTwoPassVertexTail, kTwoPassSecond);

// Backgrounds: coloured rectangles placed just behind their text.
constexpr char kBackgroundHead[] = R"VYXFX(@effect Background
@parameter bool UseDrawOrderZ 0

@common
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform float DrawOrderZ;
uniform float DepthPriority;
uniform vec4 ClippingPlanes[8];
uniform int ClippingPlaneCount;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 5) in float DRAWORDERZ;
layout(location = 2) in vec4 COLOR0;
out vec4 vColor;
out float gl_ClipDistance[8];
void main()
{
    vec4 position = vec4(POSITION, 1.0);
)VYXFX";
// Runs after kPlaceVertex, which declares p and may replace its z. Scaling by p.w makes the shift
// a constant 2 / 1048576, about 0.0000019, once z is divided by w, whatever the distance.
constexpr char kBackgroundVertexTail[] = R"VYXFX(    p.z += p.w * 2.0 / 1048576.0;
    gl_Position = p;
    vColor = COLOR0;
}
@fragment
in vec4 vColor;
)VYXFX";
// Needs kColorOutput before it for WriteColor. There is no discard, so even a pixel of zero alpha
// reaches the outputs.
constexpr char kBackgroundFragment[] = R"VYXFX(void main()
{
    WriteColor(vColor.rgb, vColor.a);
}
)VYXFX";
constexpr auto kBackground =
    Join(kBackgroundHead, kPlaceVertex, kBackgroundVertexTail, kColorOutput, kBackgroundFragment);
} // namespace

// Points into a constant array that lives as long as the program, so callers must not free it.
const char* GLSLText()
{
    return kText.data();
}
size_t GLSLTextLength()
{
    // Leaves out the terminating zero that Join adds, so the length counts program text alone.
    return kText.size() - 1;
}
const char* GLSLBackground()
{
    return kBackground.data();
}
size_t GLSLBackgroundLength()
{
    // As for the glyph text, the array's size less its terminating zero.
    return kBackground.size() - 1;
}

} // namespace Vyx::Text::TextEffectSources
