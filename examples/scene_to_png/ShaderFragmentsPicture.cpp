// shader_fragments.png: the device's base shader graphs, compiled by the
// fragment compiler, each shading one dome of analytic normals.

#include <cmath>

#include "Example.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/compiler/BaseShaderFragments.h"
#include "platform/devices/fragments/compiler/FragmentCompiler.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/strings/UString.h"

namespace Example
{
namespace
{
// A dome bulging towards the viewer over the square of `half` around (cx, cy)
// in normalized device coordinates, its normals those of a hemisphere.
SimpleMesh* Dome(AVirtualDevice* device, float cx, float cy, float half, float aspect)
{
    // With 48 cells a side the grid has 49 x 49 vertices and 4608 triangles.
    constexpr int n = 48;
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFNormal));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const float x = -1.0f + 2.0f * i / n, y = -1.0f + 2.0f * j / n;
            // Outside the unit circle x * x + y * y exceeds 1, and the square root below would
            // take a negative number. The clamp stops that: at the corner (1, 1) the sum 2 becomes
            // 1, so z is 0 and the normal lies in the picture plane, with length 1.41 instead of
            // 1.
            const float r2 = std::fmin(x * x + y * y, 1.0f);
            // The mesh is a flat square, all of it at depth 0.5; the bulge is in the normals
            // alone. Dividing x by the aspect keeps it square in pixels: at 4:3 a half of 0.42
            // becomes 0.315 across.
            const int v = vb.AddPosition(cx + x * half / aspect, cy + y * half, 0.5f);
            vb.SetNormal(v, x, y, -std::sqrt(1.0f - r2));
        }
    IndexBufferBuilder ib;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // A row holds n + 1 vertices, so c has the same column as a in the next row. The first
            // cell has a = 0, b = 1, c = 49, d = 50 and gives the triangles 0 49 1 and 1 49 50.
            const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            const uint32_t quad[6] = {a, c, b, b, c, d};
            ib.AddIndices(6, quad, 0);
        }
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(device),
                          ib.ToIndexBuffer(device));
}
} // namespace

Outcome DrawShaderFragments(Host& host)
{
    CreateBaseShaderFragments();
    const char16_t* const graphs[4] = {u"blinnDistantLight", u"cook2LightTest", u"ashikhminIsoDistantLight",
                                       u"ashikhminIsoSpecOnlyDistantLight"};
    const float sky[4] = {0.16f, 0.18f, 0.22f, 1.0f};
    host.device->BindTargets(1, &host.colour, host.depth);
    host.device->Clear(eClearAll, sky, 1.0f, 0);
    const float aspect = static_cast<float>(host.width) / static_cast<float>(host.height);
    ADrawContext dc(host.device);
    for (int k = 0; k < 4; ++k)
    {
        ARenderEffect* effect = FragmentCompiler::AcquireFragmentEffect(host.device, Objects::Intern(graphs[k]));
        if (!effect)
            return {false, "the shader graph " + OS::Utf16ToUtf8(graphs[k]) + " did not compile"};
        Objects::AutoPtr<EffectInstance> instance = effect->NewInstance();
        if (!instance)
            return {false, "no instance of a compiled shader graph"};
        // Sets a value only if the graph has a parameter of that name, so one list of settings
        // serves all four graphs.
        auto set3 = [&](const char16_t* name, float x, float y, float z)
        {
            if (AParameter* p = instance->Parameter(Objects::Intern(name)))
                p->AsFloat3(x, y, z);
        };
        set3(u"AmbientColor", 0.08f, 0.06f, 0.05f);
        set3(u"DiffuseColor", 0.75f, 0.35f, 0.2f);
        set3(u"SpecularColor", 0.6f, 0.6f, 0.6f);
        set3(u"LightDirection", 0.5f, -0.6f, 1.0f);
        if (AParameter* p = instance->Parameter(Objects::Intern(u"Shininess")))
            p->AsFloat(40.0f);
        // Quadrants by k: 0 top left, 1 top right, 2 bottom left, 3 bottom right. With centres at
        // 0.5 and a half of 0.42, y runs from 0.08 to 0.92 in the upper row, so the rows do not
        // touch.
        Objects::AutoPtr<SimpleMesh> dome =
            Dome(host.device, k % 2 == 0 ? -0.5f : 0.5f, k < 2 ? 0.5f : -0.5f, 0.42f, aspect);
        Objects::AutoPtr<RenderItem> item = Objects::MakeShared<RenderItem>(instance.Get(), dome.Get());
        item->Draw(dc);
    }
    if (!SavePicture(host, "shader_fragments.png"))
        return {false, "shader_fragments.png could not be written"};
    return {true, "four domes shaded by shader graphs compiled to GLSL: Blinn, Cook-Torrance with two "
                  "lights, Ashikhmin-Shirley and its highlight alone"};
}
} // namespace Example
