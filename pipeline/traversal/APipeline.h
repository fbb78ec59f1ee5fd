#pragma once

#include <atomic>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/IteratorStream.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
class APipeline;
class DrawAgent;
class TraversalStateArray;
class TraversalStateList;

// The scene filter with which a pass asks worlds and nodes for iterators.
inline Objects::ESceneFilter SceneFilterOf(const Devices::ADrawContext& dc)
{
    return Objects::ESceneFilter(dc.SceneFilter());
}

// Drives traversal passes of a world through an ordered list of agents:
// serially, in parallel on the task scheduler, or, on OpenGL-core devices, on
// the process's traversal thread while the calling thread draws.
class VYX_GRAPHICS_API APipeline : public Objects::IBaseInterface
{
public:
    APipeline();
    ~APipeline() override;
    // A pipeline owns its agents and stream, so it is not copied.
    APipeline(const APipeline&) = delete;
    APipeline& operator=(const APipeline&) = delete;

    void* GetInterface(Objects::UString* id) override;

    // Takes ownership of the list (deleting a different previous list and its
    // agents).
    void Agents(ListOfAgents* agents);
    ListOfAgents* Agents() const { return mAgents; }
    bool MultiThreaded() const { return mMultiThreaded; }
    void MultiThreaded(bool on) { mMultiThreaded = on; }
    bool EnableOccurrencePath() const { return mEnableOccurrencePath; }
    void EnableOccurrencePath(bool on) { mEnableOccurrencePath = on; }

    // One pass over `world`. The pass owns `root` and gives it back.
    virtual void Run(Devices::ADrawContext& dc, TraversalState* root, Objects::IWorld* world);

    // Stops the OpenGL-core traversal thread; safe when none runs.
    static void Terminate();
    // True while the OpenGL-core traversal thread exists.
    static bool TraversalThreadRunning();

    IteratorStream* Stream() const { return mStream; }

    // The traversal of the iterators of one pass (one object per pass; the
    // parallel loop copies nothing of it).
    struct Traversal;

private:
    void DeferredCycle(Devices::ADrawContext& dc, bool parallel, Objects::ESceneFilter filter);

    Objects::AutoPtr<ListOfAgents> mAgents;
    Objects::AutoPtr<IteratorStream> mStream;
    bool mMultiThreaded = false;
    bool mEnableOccurrencePath = true;
};
} // namespace Graphics
} // namespace Vyx
