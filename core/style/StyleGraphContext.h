#pragma once

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}
namespace Graphics
{
class AttributeLODList;
class TraversalState;

// What one style-graph run for one node visit hands to every fragment.
struct StyleGraphContext
{
    // A fragment may store a value here while it is still -1.0; the graph
    // takes it after the run.
    double boundsModifier = -1.0;
    // May be null; its abort flag is polled between items.
    Devices::ADrawContext* drawContext = nullptr;
    // The node's state: the input data type and the style LOD fragments extend.
    TraversalState* traversalState = nullptr;
    // The node's cache of realized data; a run without it fails.
    AttributeLODList* attributeLODList = nullptr;
    int lod = 0;
    // Set by the model-to-screen step, cleared by the screen-to-model step.
    bool isScreenSpace = false;
};
} // namespace Graphics
} // namespace Vyx
