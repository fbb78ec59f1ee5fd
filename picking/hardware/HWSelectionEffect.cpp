/*
 * Supplies the shader effect that draws items in colours encoding their ids, and builds its
 * compiled variants on demand. The constructor parses the joined program text once; Specialization
 * then turns the bits of a key into macros and a technique, has the device prepare the result and
 * caches it. Names, macro order and technique choice are tied together by bit position, so they
 * must change together. mLock guards both the cache and the instance counter, so variants and
 * instances may be requested from several threads.
 */
#include "picking/hardware/HWSelectionEffect.h"

#include <cassert>
#include <new>
#include <string>

#include "picking/hardware/HWSelectionEffectInstance.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The program text of the OpenGL-core device, in the device's effect format.
// Ids: red carries bits 0-7, green 8-15, blue 16-23. At object level an item
// has one id (one per instance); at face and edge level the pixel stage adds
// the primitive index, and at vertex level a geometry stage draws each point
// as a square four pixels wide in the id of its point.
const char kHeadText[] = R"(
@effect HWSelectionEffect
@parameter int RenderItemPrimitiveBase 0
@parameter int InstancePrimitiveCount 0
@parameter bool UseObjectSelection 0
@parameter bool UseFaceSelection 0
@parameter bool UseEdgeSelection 0
@parameter bool UseVertexSelection 0
@parameter bool InstancedFlag 0
@parameter bool UseSimpleInstancedDraw 0
@parameter bool VertexColor 0
@parameter bool UseBackgroundColor 0
@parameter bool FrontIsCounterClockwise 0
@parameter int StartTexcoord 1

@common
uniform mat4 WorldViewProjection;
uniform mat4 World;
uniform float DepthPriority;
uniform vec2 ViewportSize;
uniform vec4 ClippingPlanes[8];
uniform int ClippingPlaneCount;
uniform int RenderItemPrimitiveBase;
uniform int InstancePrimitiveCount;

#if defined(START_TEXCOORD0)
#define INSTANCE_SLOT 6
#elif defined(START_TEXCOORD2)
#define INSTANCE_SLOT 8
#elif defined(START_TEXCOORD3)
#define INSTANCE_SLOT 9
#elif defined(START_TEXCOORD4)
#define INSTANCE_SLOT 10
#elif defined(START_TEXCOORD5)
#define INSTANCE_SLOT 11
#elif defined(START_TEXCOORD6)
#define INSTANCE_SLOT 12
#elif defined(START_TEXCOORD7)
#define INSTANCE_SLOT 13
#else
#define INSTANCE_SLOT 7
#endif

#if defined(VYX_VERTEX_STAGE)
layout(location = 0) in vec3 POSITION;
#if defined(INSTANCED) && defined(SIMPLE_INSTANCED_DRAW)
layout(location = INSTANCE_SLOT) in vec4 INSTANCE_ROW0;
layout(location = INSTANCE_SLOT + 1) in vec4 INSTANCE_ROW1;
#elif defined(INSTANCED)
layout(location = INSTANCE_SLOT) in vec4 INSTANCE_ROW0;
layout(location = INSTANCE_SLOT + 1) in vec4 INSTANCE_ROW1;
layout(location = INSTANCE_SLOT + 2) in vec4 INSTANCE_ROW2;
layout(location = INSTANCE_SLOT + 3) in vec4 INSTANCE_ROW3;
#endif

// The vertex in model space, placed by its instance record when instanced.
vec4 ModelPosition()
{
    vec4 p = vec4(POSITION, 1.0);
#if defined(INSTANCED) && defined(SIMPLE_INSTANCED_DRAW)
    p = vec4(POSITION * INSTANCE_ROW0.xyz + INSTANCE_ROW1.xyz, 1.0);
#elif defined(INSTANCED)
    p = mat4(INSTANCE_ROW0, INSTANCE_ROW1, INSTANCE_ROW2, INSTANCE_ROW3) * p;
#endif
    return p;
}

// The clip position, pulled forward by the depth priority.
vec4 ClipPosition(vec4 p)
{
    vec4 clip = WorldViewProjection * p;
    clip.z -= 2.0 * clip.w * DepthPriority;
    return clip;
}
#endif

vec4 IdColour(int id)
{
    return vec4(float(id & 255) / 255.0, float((id >> 8) & 255) / 255.0, float((id >> 16) & 255) / 255.0, 1.0);
}

@technique ObjectSelection
@pass P0
)";

// The vertex stage of the object and primitive levels: clipped by the
// context's planes, the instance index handed to the pixel stage.
const char kClippedVertexStage[] = R"(@vertex
flat out int vInstance;
out float gl_ClipDistance[8];
void main()
{
    vec4 p = ModelPosition();
    vec4 world = World * p;
    for (int i = 0; i < 8; ++i)
        gl_ClipDistance[i] = i < ClippingPlaneCount ? dot(ClippingPlanes[i], world) : 1.0;
    gl_Position = ClipPosition(p);
    vInstance = gl_InstanceID;
}
)";

// Gives an item one id, or one per instance: base 70000 is drawn as red 112, green 17, blue 1, and
// instance 2 as red 114. Bits above 23 are lost. With BACKGROUND_COLOR the base is used unchanged,
// so all instances share one colour. The text ends by opening the PrimitiveSelection technique, so
// a vertex stage has to follow it.
const char kObjectPixelStage[] = R"(@fragment
flat in int vInstance;
layout(location = 0) out vec4 FragColor;
void main()
{
    int id = RenderItemPrimitiveBase;
#if !defined(BACKGROUND_COLOR) && defined(INSTANCED)
    id += vInstance;
#endif
    FragColor = IdColour(id);
}

@technique PrimitiveSelection
@pass P0
)";

// The id is base + instance * InstancePrimitiveCount + primitive: base 100, 12 primitives per
// instance, instance 2 and primitive 5 give 129. InstancePrimitiveCount therefore has to cover the
// primitives of an instance, or ids of neighbouring instances overlap. For points, an offset of 4
// / size in normalized coordinates is 2 pixels to each side, and multiplying by c.w cancels the
// perspective divide. The corner order follows FRONT_IS_CCW so that the square faces front under
// either winding, and all corners use the point's own clip distances, so a square is kept or cut
// as a whole.
const char kPrimitiveAndVertexText[] = R"(@fragment
flat in int vInstance;
layout(location = 0) out vec4 FragColor;
void main()
{
    int id = RenderItemPrimitiveBase;
#if !defined(BACKGROUND_COLOR)
#if defined(INSTANCED)
    id += vInstance * InstancePrimitiveCount;
#endif
    id += gl_PrimitiveID;
#endif
    FragColor = IdColour(id);
}

@technique VertexSelection
@pass P0
@vertex
flat out int vInstanceV;
out vec4 vWorld;
void main()
{
    vec4 p = ModelPosition();
    vWorld = World * p;
    gl_Position = ClipPosition(p);
    vInstanceV = gl_InstanceID;
}
@geometry
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
flat in int vInstanceV[];
in vec4 vWorld[];
flat out int gId;
out float gl_ClipDistance[8];
void Corner(vec4 c, float dx, float dy, int id)
{
    for (int i = 0; i < 8; ++i)
        gl_ClipDistance[i] = i < ClippingPlaneCount ? dot(ClippingPlanes[i], vWorld[0]) : 1.0;
    gl_Position = vec4(c.x + dx, c.y + dy, c.z, c.w);
    gId = id;
    EmitVertex();
}
void main()
{
    vec4 c = gl_in[0].gl_Position;
    int id = RenderItemPrimitiveBase;
#if !defined(BACKGROUND_COLOR)
#if defined(INSTANCED)
    id += vInstanceV[0] * InstancePrimitiveCount;
#endif
    id += gl_PrimitiveIDIn;
#endif
    vec2 size = max(ViewportSize, vec2(1.0));
    float ox = c.w * 4.0 / size.x, oy = c.w * 4.0 / size.y;
#if defined(FRONT_IS_CCW)
    Corner(c, -ox, -oy, id);
    Corner(c, ox, -oy, id);
    Corner(c, -ox, oy, id);
    Corner(c, ox, oy, id);
#else
    Corner(c, -ox, -oy, id);
    Corner(c, -ox, oy, id);
    Corner(c, ox, -oy, id);
    Corner(c, ox, oy, id);
#endif
    EndPrimitive();
}
@fragment
flat in int gId;
layout(location = 0) out vec4 FragColor;
void main()
{
    FragColor = IdColour(gId);
}
)";

// Bits 3 to 6 are the object, face, edge and vertex entries of MacroNames. The lowest set bit
// decides when several are set, and a word with none of them falls back to object selection. Faces
// and edges share a technique because both are numbered by gl_PrimitiveID.
const char* TechniqueOf(uint64_t word)
{
    if (word & (1u << 3))
        return "ObjectSelection";
    if (word & ((1u << 4) | (1u << 5)))
        return "PrimitiveSelection";
    if (word & (1u << 6))
        return "VertexSelection";
    return "ObjectSelection";
}
} // namespace

// The text is parsed inside the base class initializer, because ARenderEffect needs the finished
// file before any member of this class exists. The device's address is kept for preparing variants
// later.
HWSelectionEffect::HWSelectionEffect(Devices::AVirtualDevice& device)
    : ARenderEffect(EffectName(),
                    [&]
                    {
                        Devices::EffectFile file;
                        std::string error;
                        const bool parsed = file.Parse(SourceText(device.ClassName()), error);
                        // Checked in debug builds only; the cast below keeps the variable used
                        // when assert expands to nothing.
                        assert(parsed);
                        (void)parsed;
                        return file;
                    }()),
      mDevice(&device)
{
}

HWSelectionEffect::~HWSelectionEffect() = default;

Objects::UString* HWSelectionEffect::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"HWSelectionEffect");
    return id;
}

void* HWSelectionEffect::GetInterface(Objects::UString* id)
{
    // Ids are compared as pointers, so a caller must pass the interned string, not merely one with
    // equal text.
    if (id && id == InterfaceID())
        return this;
    return ARenderEffect::GetInterface(id);
}

Objects::UString* HWSelectionEffect::ClassName()
{
    return InterfaceID();
}

Objects::UString* HWSelectionEffect::EffectName()
{
    return InterfaceID();
}

// The position of a name is its bit in key.first, so inserting or reordering names changes the
// meaning of existing keys and breaks the bit tests in TechniqueOf. For example, the word 10 has
// bits 1 and 3 set and defines INSTANCED and OBJECT_LEVEL.
const std::vector<const char*>& HWSelectionEffect::MacroNames()
{
    static const std::vector<const char*> names = {
        "VERTEX_COLORS",    "INSTANCED",       "SIMPLE_INSTANCED_DRAW", "OBJECT_LEVEL",    "FACE_LEVEL",
        "EDGE_LEVEL",       "VERTEX_LEVEL",    "BACKGROUND_COLOR",      "FRONT_IS_CCW",    "START_TEXCOORD0",
        "START_TEXCOORD1",  "START_TEXCOORD2", "START_TEXCOORD3",       "START_TEXCOORD4", "START_TEXCOORD5",
        "START_TEXCOORD6",  "START_TEXCOORD7", "START_TEXCOORD8",       "START_TEXCOORD9", "START_TEXCOORD10",
        "START_TEXCOORD11", "START_TEXCOORD12"};
    return names;
}

// The pieces must stay in this order: the head ends by opening ObjectSelection and the object
// pixel stage by opening PrimitiveSelection, and each needs the shared vertex stage next. The
// string is static, so the returned pointer stays valid after the call.
const char* HWSelectionEffect::SourceText(Objects::UString*)
{
    // Only the OpenGL-core text is carried here; devices of other families
    // fall back to it.
    static const std::string text = std::string(kHeadText) + kClippedVertexStage + kObjectPixelStage +
                                    kClippedVertexStage + kPrimitiveAndVertexText;
    return text.c_str();
}

// Ids are unique within this effect. The lock covers only the counter, so the instance is
// constructed outside it; an id is used up even when the allocation fails and null is returned.
Devices::EffectInstance* HWSelectionEffect::NewInstance()
{
    unsigned id;
    {
        std::lock_guard<std::mutex> guard(mLock);
        id = mNextInstanceId++;
    }
    return new (std::nothrow) HWSelectionEffectInstance(*this, id);
}

// Builds a fresh effect for the given device: cached variants are not carried over, so the clone
// prepares its own. Returns null when the allocation fails.
HWSelectionEffect* HWSelectionEffect::CloneEffect(Devices::AVirtualDevice& device) const
{
    return new (std::nothrow) HWSelectionEffect(device);
}

// Returns the variant for a key, building it on first use, or null when it cannot be built.
// Failures are not cached, so the next call with that key tries again and reports a compile error
// again.
Devices::ARenderEffect* HWSelectionEffect::Specialization(const HWSelectionKey& key)
{
    // Held through the compilation too, so two threads asking for one key do not build it twice.
    // The mutex is not recursive: preparing the effect must not call back into a method here that
    // takes mLock.
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& entry : mSpecialized)
        if (entry.first == key)
            return entry.second.Get();
    std::vector<Devices::EffectMacroText> macros;
    const std::vector<const char*>& names = MacroNames();
    // Bits beyond the end of the name list are ignored, and the shifted one is 64 bits wide to
    // match the key word.
    for (size_t bit = 0; bit < names.size(); ++bit)
        if (key.first & (uint64_t(1) << bit))
            macros.push_back({names[bit], std::string()});
    Objects::AutoPtr<Devices::ARenderEffect> effect =
        Objects::MakeShared<Devices::ARenderEffect>(EffectName(), Source(), TechniqueOf(key.first), macros);
    if (!effect.Get())
        return nullptr;
    std::string error;
    // Without a device the variant is stored unprepared.
    if (mDevice && !mDevice->PrepareEffect(*effect.Get(), error))
    {
        Devices::Sys::Error(("Effect 'HWSelectionEffect' could not be compiled: " + error).c_str(),
                            "HWSelectionEffect");
        return nullptr;
    }
    try
    {
        // The cache takes its own reference, which keeps the variant alive once the local pointer
        // is gone. If the list cannot grow, the new variant is given up and the caller gets null
        // instead of an exception.
        mSpecialized.emplace_back(key, effect);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    return effect.Get();
}

// Counts the variants built successfully so far; the lock is needed because another thread may be
// adding one.
int HWSelectionEffect::SpecializationCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mSpecialized.size());
}
} // namespace Graphics
} // namespace Vyx
