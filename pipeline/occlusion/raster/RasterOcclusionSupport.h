#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "core/nodes/ARenderNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"
#include "pipeline/occlusion/OcclusionStatus.h"
#include "platform/devices/Parameter.h"
#include "platform/objects/model/AutoPtr.h"

// What the two raster occlusion agents share: which nodes they take into
// account, and the history flag of a node and its path.
namespace Vyx
{
namespace Graphics
{
namespace RasterOcclusionSupport
{
// The render node of a state, when the agents take it into account: a node
// that is no spatial cell and is not kept out of raster occlusion.
inline ARenderNode* NodeOf(TraversalState& state)
{
    Objects::ISpatialNode* node = state.SpatialNode();
    if (!node || node->IsCell() || node->SpatialCell())
        return nullptr;
    ARenderNode* render = state.RenderNode();
    if (!render || render->Test(ItemFlag::NoRasterOcclusion))
        return nullptr;
    return render;
}

// The key of the state's occurrence path, from the root down (0 without one).
inline uint64_t PathKeyOf(TraversalState& state)
{
    constexpr int kInline = 32;
    ARenderNode* inlineChain[kInline];
    int count = 0;
    for (Occurrence* o = state.Path(); o; o = o->Parent())
        ++count;
    if (count == 0)
        return 0;
    std::vector<ARenderNode*> deep;
    ARenderNode** chain = inlineChain;
    if (count > kInline)
    {
        try
        {
            deep.resize(static_cast<size_t>(count));
        }
        catch (...)
        {
            return 0; // out of memory: the history of the empty path
        }
        chain = deep.data();
    }
    int i = count;
    for (Occurrence* o = state.Path(); o && i > 0; o = o->Parent())
        chain[--i] = o->RenderNode();
    return OcclusionStatus::PathKey(chain, count);
}

// The history object held by a counted-object input (null when none or of
// another kind).
template <class T> T* ObjectOf(Devices::AParameter* input)
{
    return dynamic_cast<T*>(input ? input->AsCountedObject() : nullptr);
}

inline Devices::AParameter* AddInput(Devices::AParameterSet& inputs, const wchar* name, int type)
{
    Objects::AutoPtr<Devices::AParameter> p =
        new (std::nothrow) Devices::AParameter(Objects::Intern(name), type);
    if (!p || !inputs.Add(p.Get()))
        return nullptr;
    return p.Get();
}
} // namespace RasterOcclusionSupport
} // namespace Graphics
} // namespace Vyx
