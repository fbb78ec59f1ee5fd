// scene_to_png: starts the library, makes the OpenGL-core device off-screen
// and draws a few pictures into <outdir> (default out/), each through the
// library's public interface, printing one line per picture with its time:
//
//   scene.png       a few meshes in a scene's world, through a frame renderer
//   primitives.png  primitive curves and solids, lit, with shadows
//   postprocess.png the standard "BloomOverDOF" graph run by the interpreter
//   boxes.png       many boxes merged by the consolidated world
//   pick.png        a pick through the selection stage, its hit highlighted
//   package.png     a scene saved to a package, loaded back and drawn again
//   rendering_graph.png  a scene through the default rendering graph
//   hidden_lines.svg     boxes as a hidden-line drawing from the hidden-line stage
//   intersection_edges.png  the loop where two boxes cut each other
//   section.png          a box and a pyramid clipped by sections
//   edges.png            feature edges, contours and exact silhouettes of meshes
//   item_buffer.png      the visible parts of lines found by the item buffer stage
//   styled_lines.png     a line style along a wave, joins and caps, the three renderers
//   text.png             texture, subpixel, smooth and geometry text through the generators
//   tiled.png            a fragment graph rendered in four device tiles, seamless
//   text_nodes.png       labels, a markup paragraph and geometry text as text nodes
//   shape_font_text.png  text in a shape font: upright, slanted and at half width
//   symbols.png          a line style's dashes and letters, point symbols from an atlas
//   antialiased.png      a scene in one pass and anti-aliased by eight jittered passes
//   sky_background.png   a box and a pyramid in front of a latitude-longitude sky
//   environment_lighting.png  spheres lit only by an environment through image-based lighting
//   line_effects.png     line segments and dashed polylines merged by a LOD-consolidated world
//   omni_shadows.png     a point light among pillars: shadows from a cube shadow map
//   shader_fragments.png four domes lit by shader-fragment graphs compiled to GLSL
//   sky_cube.png         a sky background from a cube-map cross read from a file
//   gi_renderer.png      boxes under the physical sky through the global-illumination renderer
//   frag_harness.png     the fragment test harness's pastel graph over a box and a pyramid
//
// Each picture is drawn in a file of its own (ScenePicture.cpp ...); Example.h
// holds what they share.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Example.h"
#include "library/GFXToolkit.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"

using namespace Example;

int main(int argc, char** argv)
{
    Host host;
    host.outDir = argc > 1 ? argv[1] : "out";
    std::error_code ec;
    std::filesystem::create_directories(host.outDir, ec);
    if (!Vyx::Graphics::GFXToolkit::Initialize())
    {
        std::fprintf(stderr, "scene_to_png: the library does not start\n");
        return 1;
    }
    // The holder takes the device's first reference.
    Vyx::Objects::AutoPtr<VirtualDeviceGLCore> device = VirtualDeviceGLCore::Create(host.width, host.height);
    if (!device)
    {
        std::fprintf(stderr, "scene_to_png: no headless OpenGL 4.5 core context\n");
        Vyx::Graphics::GFXToolkit::Shutdown();
        return 1;
    }
    host.device = device.Get();
    host.colour = device->RenderTarget(0);
    host.depth = device->Caches().Targets().AcquireTarget(host.width, host.height,
                                                          Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT);
    if (!host.colour || !host.depth)
    {
        std::fprintf(stderr, "scene_to_png: the device has no targets to draw on\n");
        device = nullptr;
        Vyx::Graphics::GFXToolkit::Shutdown();
        return 1;
    }
    std::printf("scene_to_png: rendering on %s\n", device->Renderer().c_str());

    struct Picture
    {
        const char* file;
        Outcome (*draw)(Host&);
    };
    const Picture pictures[] = {
        {"scene.png", &DrawScene},          {"primitives.png", &DrawPrimitives},
        {"postprocess.png", &DrawPostProcess}, {"boxes.png", &DrawManyBoxes},
        {"pick.png", &DrawPick},            {"package.png", &DrawSavedScene},
        {"rendering_graph.png", &DrawRenderingGraph}, {"hidden_lines.svg", &DrawHiddenLines},
        {"intersection_edges.png", &DrawIntersectionEdges}, {"section.png", &DrawSection},
        {"edges.png", &DrawEdges}, {"styled_lines.png", &DrawStyledLines},
        {"item_buffer.png", &DrawItemBuffer},
        {"text.png", &DrawText},
        {"text_nodes.png", &DrawTextNodes},
        {"shape_font_text.png", &DrawShapeFontText},
        {"symbols.png", &DrawSymbols},
        {"tiled.png", &DrawTiled},
        {"antialiased.png", &DrawAntialiased},
        {"sky_background.png", &DrawSkyBackground},
        {"sky_cube.png", &DrawSkyCube},
        {"environment_lighting.png", &DrawEnvironmentLighting},
        {"line_effects.png", &DrawLineEffects},
        {"omni_shadows.png", &DrawOmniShadows},
        {"shader_fragments.png", &DrawShaderFragments},
        {"gi_renderer.png", &DrawGIRenderer},
        {"frag_harness.png", &DrawFragHarness},
    };
    int failed = 0;
    for (const Picture& picture : pictures)
    {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = picture.draw(host);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (outcome.ok)
            std::printf("scene_to_png: wrote %s in %.0f ms: %s\n", host.PathOf(picture.file).c_str(), ms,
                        outcome.note.c_str());
        else
        {
            std::fprintf(stderr, "scene_to_png: %s failed after %.0f ms: %s\n", picture.file, ms,
                         outcome.note.c_str());
            ++failed;
        }
        std::fflush(stdout);
    }

    host.depth->Release();
    Vyx::Graphics::APipeline::Terminate();
    host.device = nullptr;
    device = nullptr;
    Vyx::Graphics::GFXToolkit::Shutdown();
    return failed == 0 ? 0 : 1;
}
