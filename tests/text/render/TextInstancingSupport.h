/*
 * Sorts a node's render items into instancing bins by bucket key, consolidates those bins and
 * answers the instancing items they produced. Each item gets a generated key, goes to the bin
 * whose key matches or to a new one, and travels there inside a traversal state. Bins, node
 * pointers and buffer builders last as long as the helper, so a later call can add to bins made by
 * an earlier one. On destruction the bins go first, then each recorded node loses its mapping for
 * this world.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/instancing/items/InstancingItem.h"
#include "consolidation/instancing/items/InstancingNode.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/model/AutoPtr.h"

namespace TextTests
{

// Files a node's instanced text items into instancing bins the way the
// consolidation files the items of a node flagged for shared vertex buffers,
// and consolidates them: each instancing item made draws the glyphs of all the
// items filed with it as instances of one shared shape.
class TextInstancing
{
public:
    explicit TextInstancing(Vyx::Devices::ADrawContext& context)
        : mContext(context), mWorld(new Vyx::Graphics::Instancing::LODInstancingWorld())
    {
    }
    // Nodes are held as raw pointers and used again here, so a node given to Consolidate must
    // outlive this object.
    ~TextInstancing()
    {
        mBins.clear();
        for (Vyx::Graphics::ARenderNode* node : mNodes)
            Vyx::Graphics::ConsolidationMapping::RemoveFromNode(
                node, Vyx::Graphics::ConsolidationMapping::IdOf(mWorld.Get()));
    }
    TextInstancing(const TextInstancing&) = delete;
    TextInstancing& operator=(const TextInstancing&) = delete;

    // Items whose keys match share a bin; answers the instancing items of all bins.
    std::vector<Vyx::Graphics::Instancing::InstancingItem*> Consolidate(
        Vyx::Graphics::ARenderNode& node, const std::vector<Vyx::Devices::IRenderItem*>& items)
    {
        using namespace Vyx::Graphics;
        node.SetFlags(ItemFlag::SharedVertexBuffers, true);
        ConsolidationMapping* mapping =
            ConsolidationMapping::FindOrCreate(&node, ConsolidationMapping::IdOf(mWorld.Get()));
        mapping->IsConsolidated(true);
        mNodes.push_back(&node);
        std::vector<Instancing::InstancingBin*> touched;
        for (Vyx::Devices::IRenderItem* item : items)
        {
            BaseBucketKey* key = mPrototype.GenerateKey(&node, item);
            // EXPECT_NE records the failure and carries on, so the null check below is still
            // needed before the key is used.
            EXPECT_NE(key, nullptr);
            if (!key)
                continue;
            // The scan does not stop at a match, so if several bins matched, the last one would be
            // taken.
            Instancing::InstancingBin* bin = nullptr;
            for (auto& b : mBins)
                if (b->Key()->MatchKey(key))
                    bin = b.Get();
            // A matching bin already has a key of its own, so the new one is deleted. Otherwise
            // the key goes to the new bin and must not be deleted here.
            if (bin)
                key->Delete();
            else
            {
                mBins.emplace_back(new Instancing::InstancingBin(mWorld.Get(), 0));
                bin = mBins.back().Get();
                bin->Key(key);
            }
            // The cast gives the null pointer a type, so the call resolves to the form that takes
            // a string list.
            TraversalState* state = TraversalState::NewTraversalState(
                static_cast<Vyx::Objects::_ListBase<Vyx::Objects::UString*>*>(nullptr));
            state->SpatialNode(&node);
            state->RenderItems().Add(item);
            EXPECT_TRUE(bin->Add(mContext, state, mapping)) << "the item is filed for instancing";
            // Lists each bin once, in order of first use; a bin listed twice would have its
            // instancing items answered twice. Items with keys A, B, A leave two bins in touched.
            bool seen = false;
            for (auto* t : touched)
                seen = seen || t == bin;
            if (!seen)
                touched.push_back(bin);
        }
        std::vector<Instancing::InstancingItem*> out;
        for (Instancing::InstancingBin* bin : touched)
        {
            bin->Consolidate(mContext, mVertices, mIndices);
            const UnorderedListOfNodes* nodes = bin->Consolidations();
            // The cast is not checked at run time: it relies on a bin's consolidations all being
            // InstancingNode objects.
            for (int i = 0; i < nodes->Count(); ++i)
                out.push_back(static_cast<Instancing::InstancingNode*>(nodes->Data()[i])->Item());
        }
        return out;
    }

private:
    Vyx::Devices::ADrawContext& mContext;
    Vyx::Graphics::BaseBucketKey mPrototype;
    Vyx::Objects::AutoPtr<Vyx::Graphics::Instancing::LODInstancingWorld> mWorld;
    // Declared after mWorld, so that these bins, made with a pointer to the world, are also
    // destroyed before it.
    std::vector<Vyx::Objects::AutoPtr<Vyx::Graphics::Instancing::InstancingBin>> mBins;
    std::vector<Vyx::Graphics::ARenderNode*> mNodes;
    Vyx::Devices::VertexBufferBuilder mVertices;
    Vyx::Devices::IndexBufferBuilder mIndices{64, false};
};

} // namespace TextTests
