#pragma once

#include <vector>

#include "consolidation/images/ImageInstanceAgent.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/images/Image.h"
#include "platform/objects/geometry/images/ImageAttribute.h"
#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/math/SharedMatrix.h"
#include "primitives/images/ImageNode2.h"

namespace ImageInstancingTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// A picture of 2 x 2 texels of the colours given (0xAABBGGRR, rows top
// first).
inline AutoPtr<Objects::ImageAttribute> Picture(std::vector<uint32_t> texels)
{
    AutoPtr<Objects::ImageAttribute> a(new Objects::ImageAttribute());
    a->PixelData(texels.data(), texels.size() * 4, 2, 2, 1, Objects::EFORMAT_R8G8B8A8_UNORM);
    a->BlendReplace(true);
    return a;
}

// An image node on the plane (origin, U along x, V along y) showing the
// picture, moved by t and marked for instancing.
template <class T = double>
AutoPtr<ImageNode2<T>> ImageOn(Objects::ImageAttribute* a, vec3<T> origin, T u, T v,
                               vec3<float> t = {0, 0, 0}, bool instancing = true)
{
    auto* plane = new Objects::BoundedPlane<T>(origin, {u, 0, 0}, {0, v, 0});
    AutoPtr<ImageNode2<T>> node(
        new ImageNode2<T>(new Objects::Image<T>(static_cast<Objects::Surface<T>*>(plane), a)));
    if (t.x != 0 || t.y != 0 || t.z != 0)
        node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(t)), true);
    node->SetFlags(ItemFlag::Instancing, instancing);
    return node;
}

// Runs a pipeline of the agents named over the nodes in a list world.
inline void RunPass(Devices::AVirtualDevice* device, std::initializer_list<const wchar*> names,
                    const std::vector<ARenderNode*>& nodes)
{
    ListWorld world(nodes.data(), 0, int(nodes.size()));
    auto* list = new ListOfAgents();
    for (const wchar* name : names)
        list->AddAgent(Objects::Intern(name));
    APipeline pipeline;
    pipeline.Agents(list);
    AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
    Devices::Sys::NextFrameStamp();
    pipeline.Run(
        *dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
        &world);
}
} // namespace ImageInstancingTests
