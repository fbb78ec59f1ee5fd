#pragma once

#include "pipeline/agents/AAgent.h"

namespace Vyx
{
namespace Devices
{
class StateSetter;
}
namespace Graphics
{
class BaseDrawOrderWorld;
class TraversalStateList;

// Takes the transparent and the antialiased items of a draw-order world out
// of the normal drawing and draws them after each segment (and at the end
// of the pass): the antialiased ones first, then the transparent ones back
// to front (larger draw-order depth first), blended, without depth writes.
class VYX_GRAPHICS_API DrawOrderWorldTransparencyAgent : public AAgent
{
public:
    DrawOrderWorldTransparencyAgent();
    // A copy keeps the worlds and starts with empty lists of its own.
    DrawOrderWorldTransparencyAgent(const DrawOrderWorldTransparencyAgent& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override { return id == InterfaceID() ? this : nullptr; }
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override { return new (std::nothrow) DrawOrderWorldTransparencyAgent(*this); }

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    // 4 (skip the later agents) when none of the node's items is left to
    // draw normally.
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**) override;
    using AAgent::EndPass;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world, DrawContextPool& pool) override;
    // Draws and forgets what was collected so far.
    void DrawDeferred(Devices::ADrawContext& dc, Devices::StateSetter& setter, DrawContextPool* pool);

    BaseDrawOrderWorld* FixedWorld() const { return mWorld; }
    void FixedWorld(BaseDrawOrderWorld* world) { mWorld = world; }
    BaseDrawOrderWorld* CurrentWorld() const { return mCurrentWorld; }
    TraversalStateList* TransparentList() const { return mTransparentList.Get(); }
    TraversalStateList* AntialiasedList() const { return mAntialiasedList.Get(); }

protected:
    ~DrawOrderWorldTransparencyAgent() override;

private:
    BaseDrawOrderWorld* mWorld = nullptr;
    BaseDrawOrderWorld* mCurrentWorld = nullptr;
    Objects::AutoPtr<TraversalStateList> mTransparentList;
    Objects::AutoPtr<TraversalStateList> mAntialiasedList;
};
} // namespace Graphics
} // namespace Vyx
