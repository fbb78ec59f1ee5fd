// symbols.png: symbols of two kinds through the pipeline. Top: a line node
// whose style graph lays a line style along it: short dashes and a letter
// every so often, the letters drawn as text nodes upright on the line.
// Bottom: point symbols, each a symbol node drawing its image from one
// atlas (a circle, a triangle, a cross and a square composed into one
// texture), in its own colour and at a fixed size on the screen.

#include <cmath>
#include <vector>

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/nodes/SymbolNode.h"
#include "symbolization/resources/LineStyleCache.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "utilities/symbols/SymbolSetHelper.h"

namespace Example
{
namespace
{
// Dashes of 5 mm every 16 mm with an "A" between them, at 48 dpi.
const char kLabelled[] = R"(<SymbolDefinition name="Labelled" units="device">
  <LineStyle repeat="16">
    <Polyline points="0 0 5 0" weight="1.2" color="ff1f4e9a" startCap="round" endCap="round"/>
    <Text text="A" x="9" y="0" height="8" font="DejaVu Sans" color="ffc0392b" bold="1"/>
  </LineStyle>
</SymbolDefinition>)";

// The coverage images of the symbols, 32 x 32, one byte a pixel.
std::vector<std::vector<unsigned char>> SymbolImages()
{
    // The same 32 is written out again as {32, 32} for ComposeTexture and CreateUniformAtlas
    // below; the three have to agree.
    const int n = 32;
    std::vector<std::vector<unsigned char>> images(4, std::vector<unsigned char>(n * n, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Pixel centres mapped to the range -1 to 1: x = 0 gives -0.97 and x = 31 gives 0.97.
            const double u = (x + 0.5) / n * 2.0 - 1.0, v = (y + 0.5) / n * 2.0 - 1.0;
            // The index k is the symbol's id as well as its image. Pixels are 255 or 0 with
            // nothing between: a disc of radius 0.89, a triangle with its apex at v = -0.8 that
            // widens to 0.91 either side at v = 0.85, two crossed diagonal bars, and a square.
            auto set = [&](int k, bool on) { images[size_t(k)][size_t(y * n + x)] = on ? 255 : 0; };
            set(0, u * u + v * v < 0.8);
            set(1, v > -0.8 && v < 0.85 && std::fabs(u) < (v + 0.8) * 0.55);
            set(2, (std::fabs(u - v) < 0.3 || std::fabs(u + v) < 0.3) && std::fabs(u) < 0.85 && std::fabs(v) < 0.85);
            set(3, std::fabs(u) < 0.75 && std::fabs(v) < 0.75);
        }
    return images;
}

// A line mesh through the points, in world units.
SimpleMesh* Polyline(const std::vector<vec3<float>>& points)
{
    VertexBufferBuilder vertices(int(points.size()), FormatCache::Acquire(eVFPosition));
    IndexBufferBuilder indices(2 * int(points.size()), false);
    for (size_t i = 0; i < points.size(); ++i)
    {
        vertices.AddPosition(points[i].x, points[i].y, points[i].z);
        if (i > 0)
        {
            // From the second point on, each point adds a segment from the one before: three
            // points give 0 1 1 2. For n points that is 2(n - 1) indices, within the 2n asked for;
            // a single point gives none.
            indices.AddIndex(uint32_t(i - 1));
            indices.AddIndex(uint32_t(i));
        }
    }
    indices.SetPrimitiveType(Objects::EPRIMITIVE_LINELIST);
    return new SimpleMesh(Objects::EPRIMITIVE_LINELIST, vertices.ToVertexBuffer(nullptr),
                          indices.ToIndexBuffer(nullptr, false));
}
} // namespace

Outcome DrawSymbols(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    if (!Text::TextSystem::Instance()->Initialize(device))
        return {false, "the text system did not start"};
    // Blending by source alpha lets the background show through where a symbol or letter has no
    // coverage. It is put back to the default after the frame.
    ABlendState blend;
    blend.targets[0].enable = true;
    blend.targets[0].source = eBlendSrcAlpha;
    blend.targets[0].destination = eBlendInvSrcAlpha;
    device->SetBlendState(blend);
    ARasterizerState raster;
    raster.cullMode = eCullNone;
    device->SetRasterizerState(raster);

    // The labelled line: a wave through the upper half, its style graph the
    // predefined model-space symbolization.
    Graphics::LineStyleCache cache;
    Objects::AutoPtr<Graphics::LineStyle> style;
    // A failed load just leaves the style null, and that is reported together with a missing graph
    // below. On success the AutoPtr takes its own reference before that of Acquire is given back.
    if (Graphics::LineStyle* made =
            cache.Acquire<char>(kLabelled, sizeof kLabelled - 1, 1.0, 1.0, Graphics::eSymbolWrapUnchanged, true))
    {
        style = made;
        made->ReleaseRef();
    }
    // This has to come before the factory is asked for a predefined graph by name.
    Graphics::InitStyleGraphs();
    auto* graph = dynamic_cast<Graphics::StyleGraph*>(
        Objects::ObjModel::Factory()->Create(Graphics::StyleGraphs::ModelSymbolizationGraph()));
    // Holds the graph until the teardown, while the bare pointer is used in between. A failed
    // create or cast leaves both null, and the style input with them.
    Objects::AutoPtr<Graphics::StyleGraph> heldGraph(graph);
    Devices::AParameter* styleInput =
        graph ? graph->Inputs()[Graphics::SymbolizationFragment::LineStyleName()] : nullptr;
    if (!style || !styleInput)
        return {false, "the line style or its graph is missing"};
    styleInput->AsCountedObject(style.Get());
    std::vector<vec3<float>> wave;
    // These are 101 points from x = -280 to 280 with y between 80 and 160, in the upper half
    // because the camera below has its origin in the middle.
    for (int i = 0; i <= 100; ++i)
        wave.push_back({-280.0f + i * 5.6f, 120.0f + 40.0f * float(std::sin(i * 0.08)), 0.0f});
    Objects::AutoPtr<SimpleMesh> waveMesh(Polyline(wave));
    Objects::AutoPtr<SolidEffectInstance> ink(Solid(*device, {0.12f, 0.3f, 0.6f}, eColorSourceInstance));
    Objects::AutoPtr<Graphics::GeometryNode> line(Objects::MakeShared<Graphics::GeometryNode>());
    line->RenderItem(new RenderItem(ink.Get(), waveMesh.Get()));
    line->Style(graph);

    // The atlas of the four symbol images, one byte a pixel.
    const std::vector<std::vector<unsigned char>> images = SymbolImages();
    // The order fixes the ids: image 0 is the circle, 1 the triangle, 2 the cross, 3 the square.
    // The names and colours below follow the same order. The pointers reach into the image
    // vectors, which have to stay alive until ComposeTexture is done.
    const unsigned char* pointers[4] = {images[0].data(), images[1].data(), images[2].data(), images[3].data()};
    char* composed = nullptr;
    vec2<int> size{0, 0};
    if (!Graphics::Utilities::SymbolSetHelper::ComposeTexture(pointers, {32, 32}, 4, 0, composed, size))
        return {false, "the symbol images do not compose"};
    Objects::AutoPtr<ASimpleTexture> texture(new ASimpleTexture(size.x, size.y, Objects::EFORMAT_R8_UNORM, composed));
    Objects::VyxDelete(composed);
    Objects::UString* names[4] = {Objects::Intern(u"circle"), Objects::Intern(u"triangle"), Objects::Intern(u"cross"),
                                  Objects::Intern(u"square")};
    Objects::AutoPtr<UniformAtlas> atlas(
        Graphics::Utilities::SymbolSetHelper::CreateUniformAtlas(texture.Get(), {32, 32}, 4, names));
    if (!atlas)
        return {false, "the symbol atlas is missing"};
    texture->Atlas(atlas.Get());
    Objects::AutoPtr<TextureInstance> sampled(new TextureInstance(texture.Get()));
    Objects::AutoPtr<SymbolSetEffectInstance> symbols(SymbolSetEffectInstance::Acquire(*device));
    if (!symbols)
        return {false, "the symbol-set effect is missing"};
    symbols->Texture(sampled.Get());
    // The texture has a single channel (R8), so the effect is told to read it as such; the colour
    // comes from the symbol.
    symbols->SingleChannel(true);
    symbols->SymbolSize(40.0f);
    const vec4<float> colours[4] = {{0.8f, 0.2f, 0.2f, 1}, {0.2f, 0.6f, 0.2f, 1}, {0.2f, 0.3f, 0.8f, 1},
                                    {0.6f, 0.3f, 0.6f, 1}};
    std::vector<Objects::AutoPtr<Graphics::SymbolNode>> points;
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 8; ++k)
        {
            // The second row starts one symbol later, so no column shows the same symbol twice:
            // row 0 runs 0 1 2 3 0 1 2 3, row 1 runs 1 2 3 0 1 2 3 0.
            const int id = (k + row) % 4;
            Objects::AutoPtr<Graphics::SymbolNode> node(new Graphics::SymbolNode(
                ASymbol(id, {-245.0f + k * 70.0f, -60.0f - row * 90.0f, 0.0f}, colours[id])));
            // One effect instance is shared by the 16 nodes, so texture and size are common to
            // them; id, place and colour are in each node's own symbol.
            node->EffectInst(symbols.Get());
            points.push_back(node);
        }

    // These are bare pointers: the AutoPtrs above hold the references and must not be cleared
    // until the frame is drawn.
    std::vector<Graphics::ARenderNode*> nodes{line.Get()};
    for (auto& p : points)
        nodes.push_back(p.Get());
    Graphics::ListWorld world(nodes.data(), 0, int(nodes.size()));
    // The eye is at z = -10 looking along +z, so the scene at z = 0 lies 10 away, between the
    // planes at 1 and 50. The orthographic volume is as wide and high as the picture, which makes
    // one world unit one pixel.
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeOrthoProjection(float(host.width), float(host.height), 1.0f, 50.0f, true));
    Objects::AutoPtr<ARenderCamera> camera = Objects::MakeShared<ARenderCamera>(view, projection);
    Graphics::APipeline pipeline;
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "an agent is missing"};
    pipeline.Agents(agents);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawFrame(host, &world, *camera, pipeline, white);
    device->SetBlendState(ABlendState());
    // The result is tested after the teardown, which has to run even if the save failed.
    const bool saved = SavePicture(host, "symbols.png");
    // The order matters: camera, symbol nodes, line and graph are let go while the pipeline's
    // shared state, the text system and the font cache still stand, since the labelled line draws
    // its letters through them.
    camera = nullptr;
    points.clear();
    line = nullptr;
    heldGraph = nullptr;
    Graphics::APipeline::Terminate();
    Text::TextSystem::Release();
    Text::FontDeviceCache::Release();
    if (!saved)
        return {false, "the picture could not be written"};
    return {true, "a labelled line and 16 point symbols from one atlas"};
}
} // namespace Example
