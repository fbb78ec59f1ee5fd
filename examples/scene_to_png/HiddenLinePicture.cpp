// hidden_lines.svg: a few boxes seen in perspective, drawn as a hidden-line
// drawing by the hidden-line stage: the visible pieces of every box's edges,
// one colour per box, written as SVG lines from the stage's vector output.

#include <cstdio>
#include <vector>

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "hiddenline/hlr/HLRControlParameter.h"
#include "hiddenline/hlr/HLRStage.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Example
{
namespace
{
// Collects the received lines in normalized device coordinates, with colours.
class SvgOutput : public Graphics::IVectorOutput
{
public:
    // One straight piece from a to b. Write uses only x and y, which run from -1 to 1 over the
    // picture, and expects colour channels from 0 to 1.
    struct Line
    {
        vec3<float> a, b, colour;
    };
    // Turns one item into lines: its mesh positions are read as a strip or as separate pairs, and
    // every piece gets the item's single colour. Geometry that is not a SimpleMesh is refused with
    // false and adds nothing.
    bool ReceiveRenderItem(const RenderItem& item) override
    {
        auto* mesh = static_cast<SimpleMesh*>(item.RenderGeometry()->GetInterface(SimpleMesh::InterfaceID()));
        if (!mesh)
            return false;
        // Black remains when the item has no effect or one that is not a solid effect.
        vec3<float> colour{0, 0, 0};
        if (item.EffectInst())
            if (auto* s = static_cast<SolidEffectInstance*>(
                    item.EffectInst()->GetInterface(SolidEffectInstance::InterfaceID())))
                colour = s->Color();
        const std::vector<vec3<float>> p = mesh->Positions();
        const bool strip = mesh->PrimitiveType() == Objects::EPRIMITIVE_LINESTRIP;
        // A strip shares points between neighbours, a list does not: four points give 0-1, 1-2,
        // 2-3 as a strip but 0-1, 2-3 as a list. Testing i + 1 < size, not i < size - 1, keeps an
        // empty mesh from wrapping the unsigned size; an odd last point of a list is left out.
        for (size_t i = 0; i + 1 < p.size(); i += strip ? 1 : 2)
            lines.push_back({p[i], p[i + 1], colour});
        return true;
    }
    // Replaces any file at the path with one SVG line element per collected line. The size given
    // here sets the scale, so it should have the proportions of the view the lines were computed
    // for.
    bool Write(const std::string& path, int width, int height) const
    {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f)
            return false;
        std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n",
                     width, height, width, height);
        // An SVG has no background of its own, so a full-size rectangle supplies the white paper;
        // it comes first because later elements paint over earlier ones.
        std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
        for (const Line& l : lines)
        {
            auto x = [&](float v) { return (v + 1.0f) * 0.5f * float(width); };
            // SVG counts y downwards while device coordinates count upwards, hence 1 - v: at
            // height 480, v = 1 lands at 0, v = 0.5 at 120 and v = -1 at 480.
            auto y = [&](float v) { return (1.0f - v) * 0.5f * float(height); };
            // The colours tell the boxes apart; darkened a little for white paper.
            std::fprintf(f,
                         "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"rgb(%d,%d,%d)\" "
                         "stroke-width=\"1.5\" stroke-linecap=\"round\"/>\n",
                         x(l.a.x), y(l.a.y), x(l.b.x), y(l.b.y), int(200 * l.colour.x), int(200 * l.colour.y),
                         int(200 * l.colour.z));
        }
        std::fprintf(f, "</svg>\n");
        // Closing flushes the text still buffered, so a disk that fills up at that moment makes
        // the result false.
        return std::fclose(f) == 0;
    }
    std::vector<Line> lines;
};

// The 12 edges of a box as a line list.
SimpleMesh* BoxEdges(AVirtualDevice* device, const vec3<float>& lo, const vec3<float>& hi)
{
    VertexBufferBuilder vertices(FormatCache::Acquire(1));
    // The bits of the corner number choose the high side: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 (binary 101) is hi.x, lo.y, hi.z.
    auto corner = [&](int c) { return vec3<float>{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z}; };
    // Each pair of numbers is one edge, whose two corners differ in a single bit: the first four
    // pairs run along x (0-1, 2-3), the next four along y (0-2, 1-3), the last four along z (0-4,
    // 1-5). Corners are repeated per edge, so the mesh needs no index buffer.
    const int edges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    for (int e : edges)
    {
        const vec3<float> p = corner(e);
        vertices.AddPosition(p.x, p.y, p.z);
    }
    return new SimpleMesh(Objects::EPRIMITIVE_LINELIST, vertices.ToVertexBuffer(device));
}
} // namespace

// Hands the stage every box twice, as faces and as edge lines, and lets the stage's run fill an
// SvgOutput that is then written to disk. Failures after the nodes are made go into `outcome`
// instead of returning, so that all paths reach the release of the nodes at the end.
Outcome DrawHiddenLines(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    struct Placed
    {
        vec3<float> lo, hi;
    };
    // The last entry is a slab 10 units square and 0.2 thick; its top lies at y = 0, where the
    // other four boxes stand.
    const Placed boxes[] = {{{-3.0f, 0.0f, -1.0f}, {-1.0f, 2.0f, 1.0f}}, {{-0.5f, 0.0f, 0.0f}, {1.5f, 1.0f, 2.5f}},
                            {{0.8f, 0.0f, -2.2f}, {2.2f, 3.0f, -0.8f}},  {{-2.0f, 0.0f, 2.0f}, {0.0f, 0.6f, 4.0f}},
                            {{-5.0f, -0.2f, -5.0f}, {5.0f, 0.0f, 5.0f}}};
    std::vector<Graphics::ARenderNode*> nodes;
    int object = 0;
    for (const Placed& b : boxes)
    {
        // Ids start at 1, and the two nodes of a box share one, which ties its edges to its faces.
        // After the loop the counter equals the number of boxes, which the note prints.
        ++object;
        for (int pass = 0; pass < 2; ++pass)
        {
            SimpleMesh* mesh = pass == 0 ? Box(device, b.lo, b.hi, {1, 1, 1}) : BoxEdges(device, b.lo, b.hi);
            auto* item = new RenderItem(nullptr, mesh);
            item->ObjectID(object);
            // Detach leaves the reference with the raw pointer, so this function owns it until the
            // ReleaseRef loop below; a return added in between would have to release the nodes
            // too.
            Graphics::GeometryNode* node = Objects::MakeShared<Graphics::GeometryNode>().Detach();
            node->RenderItem(item);
            nodes.push_back(node);
        }
    }
    Graphics::ListWorld world(nodes.data(), 0, int(nodes.size()));
    Objects::AutoPtr<ARenderCamera> camera = LookAt({7.0f, 6.0f, -9.0f}, {0.0f, 0.5f, 0.0f}, 0.8f,
                                                    float(host.width) / float(host.height), 0.5f, 100.0f);
    Objects::AutoPtr<Graphics::HLRStage> stage = Objects::MakeShared<Graphics::HLRStage>(device);
    Objects::AutoPtr<SvgOutput> output = Objects::MakeShared<SvgOutput>();
    Objects::AutoPtr<Graphics::HLRControlParameter> settings = Objects::MakeShared<Graphics::HLRControlParameter>();
    settings->SilhouetteControl(Graphics::eSilhouetteNone);
    settings->OptimizeType(Graphics::eOptimizeJoin);
    Outcome outcome;
    if (stage->Initialize(false))
    {
        // The same size goes to Write, so the stage's view and the SVG have equal dimensions.
        stage->Context()->ViewportSize(host.width, host.height);
        AParameterSet& args = stage->Arguments();
        args[Objects::Intern(u"World")]->AsWorld(&world);
        args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
        args[Objects::Intern(u"VectorOutput")]->AsCountedObject(output.Get());
        args[Objects::Intern(u"HLRParameters")]->AsCountedObject(settings.Get());
        // The run comes first because it fills output->lines. A run that yields no line counts as
        // a failure, and no file is written for it.
        if (!stage->Run(0.0, nullptr))
            outcome = {false, "the hidden-line stage refused the run"};
        else if (output->lines.empty())
            outcome = {false, "no visible line"};
        else if (!output->Write(host.PathOf("hidden_lines.svg"), host.width, host.height))
            outcome = {false, "hidden_lines.svg could not be written"};
        else
        {
            char note[160];
            std::snprintf(note, sizeof note, "%d boxes drawn as %zu visible line pieces (SVG)", object,
                          output->lines.size());
            outcome = {true, note};
        }
    }
    else
    {
        outcome = {false, "the hidden-line stage does not initialize"};
    }
    // The stage's World argument refers to the list of these nodes, so the stage is let go before
    // their references are.
    stage = nullptr;
    for (Graphics::ARenderNode* n : nodes)
        n->ReleaseRef();
    return outcome;
}
} // namespace Example
