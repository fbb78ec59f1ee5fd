/*
 * Turns a mesh filled in by a derived class into a world that scripts can draw. Run takes the
 * device and the tile settings from the interpreter's draw context, then either builds mesh,
 * render item, node and list or hands the existing mesh to UpdateMesh; whether output 0 already
 * holds a world decides which. When the item is drawn, DrawBackgroundCB replaces the context's
 * three matrices and passes on to the standard draw.
 */
#include "renderers/backgrounds/IBackgroundPrimitive.h"

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The background node's item flag; nothing in this library tests it.
constexpr unsigned long kBackgroundItemFlag = 0x08000000;
} // namespace

IBackgroundPrimitive::IBackgroundPrimitive()
{
    Name(Objects::Intern(u"VE_BackgroundPrimitive"));
}

IBackgroundPrimitive::IBackgroundPrimitive(const IBackgroundPrimitive& other)
    : AProcFragment(other), mMesh(other.mMesh), mTileScale(other.mTileScale), mTileOffset(other.mTileOffset),
      mTileChanged(other.mTileChanged)
{
}

IBackgroundPrimitive& IBackgroundPrimitive::operator=(const IBackgroundPrimitive& other)
{
    // Assigning an instance to itself must not reach the resets below, which would drop the
    // builders of its own mesh.
    if (&other == this)
        return *this;
    AProcFragment::operator=(other);
    mMesh = other.mMesh;
    // The builders fill this instance's own buffers: they are made again
    // when the mesh is next set up.
    mVertexBuilder.reset();
    mIndexBuilder.reset();
    mTileScale = other.mTileScale;
    mTileOffset = other.mTileOffset;
    mTileChanged = other.mTileChanged;
    return *this;
}

IBackgroundPrimitive::~IBackgroundPrimitive() = default;

bool IBackgroundPrimitive::Run(void* interpreter)
{
    auto* running = static_cast<ScriptInterpreter*>(interpreter);
    Devices::ADrawContext* context = running ? running->DrawContext() : nullptr;
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    Devices::AParameter* out = Output(0);
    if (!device || !out)
        return true;
    Objects::AutoPtr<Objects::IWorld> world = out->AsWorld();

    const vec2<float> scale = context->TileScale();
    const vec2<float> offset = context->TileOffset();
    // Compared before the new values are stored, so the flag describes this run only: going from
    // scale 1 to 2 sets it, and the next run at 2 clears it. SetMesh is called whatever it says.
    mTileChanged = !(scale.x == mTileScale.x && scale.y == mTileScale.y && offset.x == mTileOffset.x &&
                     offset.y == mTileOffset.y);
    mTileScale = scale;
    mTileOffset = offset;

    if (world)
    {
        UpdateMesh(*device);
        return true;
    }
    mMesh = Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, nullptr);
    if (!mMesh)
        return true;
    SetMesh(*device);
    Objects::AutoPtr<Devices::RenderItem> item = Objects::MakeShared<Devices::RenderItem>(nullptr, mMesh.Get());
    Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    Objects::AutoPtr<ARenderList> list = Objects::MakeShared<ARenderList>(nullptr, false);
    // Nothing is published until every object exists, so a failed allocation leaves output 0 empty
    // and the next run builds afresh.
    if (!item || !node || !list)
        return true;
    item->DrawMethodCB(&DrawBackgroundCB);
    node->RenderItem(item.Get());
    node->ItemFlags(node->ItemFlags() | kBackgroundItemFlag);
    list->Add(node.Get());
    out->AsWorld(list.Get());
    return true;
}

void IBackgroundPrimitive::DrawBackgroundCB(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return;
    const float centre = device->Caps().pixelCenter;
    Devices::ATarget* target = device->RenderTarget(0);
    Objects::AutoPtr<Objects::SharedMatrix> world;
    // Clip space is 2 units wide, so one pixel is 2 / width. With centre 0 on a 1000 by 500
    // target, M41 becomes -0.001 and M42 0.002, half a pixel left and up. At centre 0.5, or
    // without a sized target, the matrix stays null and nothing is moved.
    if (centre != 0.5f && target && target->Width() > 0 && target->Height() > 0)
    {
        world = Objects::MakeShared<Objects::SharedMatrix>();
        if (world)
        {
            world->Matrix().M41(2.0f * (centre - 0.5f) / float(target->Width()));
            world->Matrix().M42(-2.0f * (centre - 0.5f) / float(target->Height()));
        }
    }
    context.WorldMatrix(world.Get());
    context.ViewMatrix(nullptr);
    context.ProjMatrix(nullptr);
    Devices::DrawManager::StdDraw(context);
}
} // namespace Graphics
} // namespace Vyx
