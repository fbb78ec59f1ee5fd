// One visibility pass of the item buffer. Each texel of the bound targets is
// one segment: it marches from the segment's current start ("start") towards
// its end ("end") in steps of at most one item-buffer pixel and compares the
// ids it meets with the segment's own ("col"). Target 0 gets the start of
// the next visible part (x, y in normalized device coordinates), target 1
// where the march stopped (the next pass's start) with the flag bits as an
// integer-valued float in its third channel:
//   0x01 the end is not reached yet, 0x02 a part was found, 0x04 it
//   continues the part the previous pass left open, 0x08 the pass stopped
//   inside a visible stretch, 0x10 it begins at the segment's start.
// From pass 1 on "start" is the previous pass's target 1, flags included.
@effect itemBufferMarch.fx
@parameter texture start=gStart
@parameter texture end=gEnd
@parameter texture col=gCol
@parameter texture ItemBuffer=gItemBuffer
@parameter int passNum 0

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gStart;
uniform sampler2D gEnd;
uniform sampler2D gCol;
uniform sampler2D gItemBuffer;
uniform int passNum;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
}
@fragment
layout(location = 0) out vec4 PartStart;
layout(location = 1) out vec4 PartEnd;

const uint kUnfinished = 1u;
const uint kFound = 2u;
const uint kContinues = 4u;
const uint kOpenEnd = 8u;
const uint kAtStart = 16u;
// Steps one pass may take; a longer march goes on in the next pass.
const int kStepsPerPass = 4096;

vec2 gSize;
uvec4 gId;

// Item-buffer pixels: x grows to the right, row 0 is the top (y = +1).
vec2 ToPixel(vec2 ndc)
{
    return vec2((ndc.x * 0.5 + 0.5) * gSize.x, (0.5 - ndc.y * 0.5) * gSize.y);
}

vec2 ToNdc(vec2 pixel)
{
    return vec2(pixel.x / gSize.x * 2.0 - 1.0, 1.0 - pixel.y / gSize.y * 2.0);
}

bool Holds(ivec2 p)
{
    if (p.x < 0 || p.y < 0 || p.x >= int(gSize.x) || p.y >= int(gSize.y))
        return false;
    uvec4 id = uvec4(texelFetch(gItemBuffer, p, 0) * 255.0 + 0.5);
    return all(equal(id, gId));
}

// A sample is visible when the pixel under it, or one beside it across the
// line, holds the segment's id (rasterized lines stray by up to a pixel).
bool Visible(vec2 p, ivec2 across)
{
    ivec2 c = ivec2(floor(p));
    return Holds(c) || Holds(c + across) || Holds(c - across);
}

void main()
{
    ivec2 t = ivec2(gl_FragCoord.xy);
    vec4 s = texelFetch(gStart, t, 0);
    vec2 e = texelFetch(gEnd, t, 0).xy;
    uint previous = passNum > 0 ? uint(max(s.z, 0.0) + 0.5) : kUnfinished;
    gId = uvec4(texelFetch(gCol, t, 0) * 255.0 + 0.5);
    gSize = vec2(textureSize(gItemBuffer, 0));
    PartStart = vec4(s.xy, 0.0, 0.0);
    if ((previous & kUnfinished) == 0u || all(equal(gId, uvec4(0u))))
    {
        // Finished earlier, or a texel that no segment uses.
        PartEnd = vec4(e, 0.0, 0.0);
        return;
    }
    vec2 a = ToPixel(s.xy);
    vec2 b = ToPixel(e);
    int n = max(int(ceil(length(b - a))), 1);
    vec2 step = (b - a) / float(n);
    ivec2 across = abs(b.x - a.x) >= abs(b.y - a.y) ? ivec2(0, 1) : ivec2(1, 0);
    bool found = false;
    int first = -1;
    int i = 0;
    for (; i <= n && i < kStepsPerPass; ++i)
    {
        bool visible = Visible(a + step * float(i), across);
        // The last pixel of a line may be left out by the rasterizer.
        if (!visible && found && i == n)
            visible = true;
        if (!found && visible)
        {
            found = true;
            first = i;
        }
        else if (found && !visible)
            break;
    }
    uint flags = 0u;
    vec2 stop = e;
    if (i <= n)
    {
        // Stopped before the end: at a hidden sample, or out of steps.
        flags |= kUnfinished;
        stop = ToNdc(a + step * float(i));
        if (found && i >= kStepsPerPass)
            flags |= kOpenEnd;
    }
    if (found)
    {
        flags |= kFound;
        if (first == 0)
        {
            if (passNum == 0)
                flags |= kAtStart;
            else if ((previous & kOpenEnd) != 0u)
                flags |= kContinues;
        }
        PartStart = vec4(first == 0 ? s.xy : ToNdc(a + step * float(first)), 0.0, 0.0);
    }
    PartEnd = vec4(stop, float(flags), 0.0);
}
