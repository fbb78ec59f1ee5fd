// text_nodes.png: text nodes in a world drawn through the pipeline: two
// labels, a two-line paragraph written in markup (highlighted: its colours
// inverted), a line of geometry text in the host's instance colour, one in
// its own style's colour (no host callback) and a label drawn with
// screen-resolution glyphs.

#include "Example.h"

#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/GenericTextNode.h"
#include "text/nodes/GeometryTextNode.h"
#include "text/nodes/SingleTextNode.h"

namespace Example
{
namespace
{
using namespace Vyx::Text;

// Geometry text takes its instance from the host: a solid purple.
bool GeometryInstance(ATextNode*, IRenderEffect*, const Objects::KString*, AVirtualDevice* device,
                      Objects::AutoPtr<EffectInstance>* instance)
{
    // Both text nodes and runs without such a callback keep their style's colour, so this one
    // purple replaces the style colour only where the function is installed. The result goes out
    // through the instance pointer, and the return value passes on whether SolidInto managed it.
    return SolidInto(*device, {0.4f, 0.1f, 0.5f}, instance);
}

// Builds a node of the given kind with its default style, its text and its place in the world. The
// caller gets the holder, so the node lives as long as the holder or another reference does.
// Height, x and y share the units of the camera's view.
template <class Node>
Objects::AutoPtr<Node> Place(const char16_t* characters, float height, const vec4<float>& colour, double x,
                             double y)
{
    Objects::AutoPtr<Node> node(new Node());
    TextStyle style;
    style.Typeface = u"DejaVu Sans";
    style.Height = height;
    style.Color = colour;
    node->DefaultTextStyle(style);
    node->TextData(characters);
    // The braces zero the matrix, so the diagonal has to be set to 1 before it is an identity. The
    // translation sits in elements (3, 0) and (3, 1); put at (0, 3) and (1, 3) it would no longer
    // be a translation in this layout.
    mat4<double> m = {};
    for (int i = 0; i < 4; ++i)
        m.at(i, i) = 1.0;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    node->WorldMatrix(m, nullptr);
    return node;
}
} // namespace

Outcome DrawTextNodes(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    // Nothing has been created yet, so this early return has nothing to clean up.
    if (!TextSystem::Instance()->Initialize(device))
        return {false, "the text system did not start"};
    TextStates(*device, true);
    // The origin is the middle of the picture, so this is 30 units in from the left edge: a width
    // of 640 would give -290.
    const double left = -double(host.width) / 2 + 30.0;
    auto label = Place<SingleTextNode>(u"Label 00001 \u00D812", 36.0f, {0.1f, 0.1f, 0.5f, 1}, left, 170.0);
    auto second = Place<SingleTextNode>(u"A second label, in red", 28.0f, {0.7f, 0.1f, 0.1f, 1}, left, 100.0);
    // The doubled backslash leaves \P in the string, the markup's break between the two lines.
    auto paragraph = Place<GenericTextNode>(u"A paragraph in markup,\\Pon two lines", 30.0f, {0.2f, 0.5f, 0.2f, 1},
                                            left, 40.0);
    auto geometry = Place<GeometryTextNode>(u"Geometry text", 44.0f, {0.3f, 0.1f, 0.4f, 1}, left, -150.0);
    geometry->EffectInstanceCallback(&GeometryInstance);
    auto highlighted = Place<GenericTextNode>(u"Highlighted: colours inverted", 28.0f, {0.9f, 0.9f, 0.2f, 1},
                                              left, -70.0);
    auto ownColour =
        Place<GeometryTextNode>(u"Geometry text in its own colour", 26.0f, {0.1f, 0.5f, 0.5f, 1}, left, -110.0);
    auto screen = Place<SingleTextNode>(u"Screen-resolution glyphs", 22.0f, {0.1f, 0.3f, 0.6f, 1}, left, -205.0);
    // Set before the first frame, so the node is already flagged when it is realized.
    screen->SetTextFlags(ATextNode::eScreenResolution, true);
    Graphics::ARenderNode* nodes[] = {label.Get(),       second.Get(),    paragraph.Get(), geometry.Get(),
                                      highlighted.Get(), ownColour.Get(), screen.Get()};
    // The count comes from the array itself, so a node added to the list above is drawn and also
    // expected by the check at the end.
    Graphics::ListWorld world(nodes, 0, int(std::size(nodes)));
    Objects::AutoPtr<ARenderCamera> camera = PixelCamera(host);
    Graphics::APipeline pipeline;
    auto* agents = new Graphics::ListOfAgents();
    agents->Add(new Graphics::RealizeBoxAgent());
    agents->Add(new Graphics::SwapAgent());
    agents->Add(new Graphics::DrawAgent());
    pipeline.Agents(agents);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The first frame realizes the nodes; the highlight then inverts the realized colours.
    DrawFrame(host, &world, *camera, pipeline, white);
    // The saved picture is the second frame; with one frame only, this line would keep its normal
    // colours.
    highlighted->Highlight(true);
    DrawFrame(host, &world, *camera, pipeline, white);
    // The device is shared with the pictures drawn after this one, so the blend state goes back to
    // its default.
    device->SetBlendState(ABlendState());
    const bool saved = SavePicture(host, "text_nodes.png");
    int realized = 0;
    // TestAll adds 1 for a node that is fully realized. This must be read here, while the holders
    // still keep the nodes alive.
    for (Graphics::ARenderNode* node : nodes)
        realized += node->TestAll(Graphics::ItemFlag::FullyRealized);
    // The camera and node holders let go before the pipeline's shared state, the text system and
    // the font cache are released. Both failure returns come after this cleanup.
    camera = nullptr;
    label = nullptr, second = nullptr, paragraph = nullptr, geometry = nullptr, highlighted = nullptr;
    ownColour = nullptr, screen = nullptr;
    Graphics::APipeline::Terminate();
    TextSystem::Release();
    FontDeviceCache::Release();
    if (!saved)
        return {false, "the picture could not be written"};
    if (realized != int(std::size(nodes)))
        return {false, "a text node was not realized"};
    return {true, std::to_string(realized) + " text nodes drawn through the pipeline"};
}

} // namespace Example
