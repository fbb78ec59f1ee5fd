#pragma once

// What the pictures of the example host share: the device they draw on, mesh
// and effect helpers, cameras, the standard agents and the way a picture is
// written.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/changes/IObjectManager.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Graphics
{
class GeometryNode;
class SkyBackground;
class VyxScene;
} // namespace Vyx::Graphics

namespace Example
{
using namespace Vyx;
using namespace Vyx::Devices;

// The device every picture draws on, its size and the folder pictures go to.
struct Host
{
    VirtualDeviceGLCore* device = nullptr;
    // The device's colour target and a depth target of its size, which every
    // frame of DrawFrame binds (stages and the interpreter bind targets of
    // their own while they run).
    ATarget* colour = nullptr;
    ATarget* depth = nullptr;
    int width = 640;
    int height = 480;
    std::string outDir;

    std::string PathOf(const std::string& file) const { return outDir + "/" + file; }
};

// A picture's result: false with `note` saying why when it failed; on
// success `note` says what it shows, for the line main prints.
struct Outcome
{
    bool ok = false;
    std::string note;
};

uint32_t Argb(float r, float g, float b);

// Triangles with one colour per face (positions and colours), shaded by a
// fixed light so that faces differ.
class MeshMaker
{
public:
    MeshMaker();
    void Triangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c, const vec3<float>& colour);
    void Quad(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c, const vec3<float>& d,
              const vec3<float>& colour);
    // The mesh, its buffers on the device (or kept on the processor side
    // when device is null, as saved scenes need).
    SimpleMesh* Make(AVirtualDevice* device);

private:
    VertexBufferBuilder mVertices;
    IndexBufferBuilder mIndices;
};

SimpleMesh* Box(AVirtualDevice* device, const vec3<float>& lo, const vec3<float>& hi, const vec3<float>& colour);
SimpleMesh* Pyramid(AVirtualDevice* device, const vec3<float>& centre, float half, float height,
                    const vec3<float>& colour);
SimpleMesh* PointRing(AVirtualDevice* device, float radius, float y, int count);

// A new instance of "Stock_Solid" (no reference taken yet), or null.
SolidEffectInstance* Solid(AVirtualDevice& device, const vec3<float>& colour, EColorSource source);

// Makes `*instance` a new "Stock_Solid" instance of `colour`, as the text
// nodes' instance callbacks hand one back; false when the effect is missing.
bool SolidInto(AVirtualDevice& device, const vec3<float>& colour, Objects::AutoPtr<EffectInstance>* instance);

// One unit per pixel of the host's target, the origin at its centre, y up:
// the orthographic camera the text pictures place their lines with.
Objects::AutoPtr<ARenderCamera> PixelCamera(const Host& host);

// Culling off (text quads and strokes face either way) and, with `blend`,
// alpha blending of the glyphs' coverage over what is drawn.
void TextStates(AVirtualDevice& device, bool blend);

// A perspective camera at `eye` looking at `target`, y up.
Objects::AutoPtr<ARenderCamera> LookAt(const vec3<float>& eye, const vec3<float>& target, float fov,
                                       float aspect, float zNear, float zFar);

// The standard agent list, each agent made from its registered class name,
// with `extra` (adopted) put in front of the draw agent; null when an agent
// is missing.
Graphics::ListOfAgents* StandardAgents(Graphics::AAgent* extra = nullptr);

// Counts, over a pass, the nodes that reach the draw agent and the render
// items they draw: what the consolidated world hands the device.
class DrawCountAgent : public Graphics::AAgent
{
public:
    Graphics::EAgentControl Visit(ADrawContext& dc, Graphics::TraversalState* state,
                                  Objects::IWorldIterator** subIterator) override;
    Objects::IClone* Clone() override { return new DrawCountAgent(*this); }
    void Delete() override { delete this; }

    int Nodes() const { return mCounts->nodes; }
    int Items() const { return mCounts->items; }
    void Reset() { mCounts->nodes = mCounts->items = 0; }

private:
    struct Counts
    {
        std::atomic<int> nodes{0};
        std::atomic<int> items{0};
    };
    // Copies made for parallel passes count into the same totals.
    std::shared_ptr<Counts> mCounts = std::make_shared<Counts>();
};

// One frame on the device's own targets: binds and clears them to `sky` and
// runs a pass of `pipeline` over `world` seen by `camera`.
void DrawFrame(Host& host, Objects::IWorld* world, ARenderCamera& camera, Graphics::APipeline& pipeline,
               const float sky[4]);

// Writes a target (the device's own colour target when null) to <outDir>/<file>.
bool SavePicture(Host& host, const std::string& file, ATarget* target = nullptr);

// What one sky picture draws its sky from (SkyDrawing.cpp): the map the host
// writes (RGBA texels, row after row), the sky background's mapping input
// and orientation (input 5; none when null), the output that publishes the
// map's texture and the "Backgrounds" parameter it is bound to.
struct SkyPicture
{
    const char* file;
    const char* mapFile;
    const char* mapName;
    int mapWidth;
    int mapHeight;
    std::vector<uint8_t> texels;
    int mapping;
    const float* orientation;
    int textureOutput;
    const wchar* textureParameter;
    const char* outcome;
};
// A red box and a green pyramid in front of the sky, which is drawn with the
// "Backgrounds" effect at the far plane, without depth writes or culling,
// where the frame drew nothing.
Outcome DrawSkyPicture(Host& host, const SkyPicture& picture);

// The device's own colour target as bytes (B, G, R, A), row after row.
std::vector<uint8_t> ReadBack(Host& host);

// The pictures; each writes its file and says what it shows.
Outcome DrawScene(Host& host);
Outcome DrawPrimitives(Host& host);
Outcome DrawPostProcess(Host& host);
Outcome DrawManyBoxes(Host& host);
Outcome DrawPick(Host& host);
Outcome DrawSavedScene(Host& host);
Outcome DrawRenderingGraph(Host& host);
Outcome DrawHiddenLines(Host& host);
Outcome DrawIntersectionEdges(Host& host);
Outcome DrawSection(Host& host);
Outcome DrawEdges(Host& host);
Outcome DrawStyledLines(Host& host);
Outcome DrawItemBuffer(Host& host);
Outcome DrawText(Host& host);
Outcome DrawTextNodes(Host& host);
Outcome DrawShapeFontText(Host& host);
Outcome DrawSymbols(Host& host);
Outcome DrawTiled(Host& host);
Outcome DrawAntialiased(Host& host);
Outcome DrawSkyBackground(Host& host);
Outcome DrawSkyCube(Host& host);
Outcome DrawEnvironmentLighting(Host& host);
Outcome DrawLineEffects(Host& host);
Outcome DrawOmniShadows(Host& host);
Outcome DrawShaderFragments(Host& host);
Outcome DrawFragHarness(Host& host);
Outcome DrawGIRenderer(Host& host);
} // namespace Example
