#pragma once

#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/DrawOrderedSegment.h"
#include "core/drawOrder/DrawZDepthWorld.h"
#include "core/drawOrder/NodeAttachment.h"
#include "library/GFXToolkit.h"
#include "tests/core/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace DrawOrderTests
{
using namespace Fixtures;

// 2^-23, the step of the worlds the tests make.
inline const float kStep = std::ldexp(1.0f, -23);

// The library is started: segments get their own worlds from the pipeline
// layer.
class DrawOrderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GFXToolkit::Initialize()); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }

    // A world as the persistent draw-order manager makes it.
    static Ref<DrawOrderWorld> NewWorld(int maxCount = 1048576, float minDelta = kStep)
    {
        return Ref<DrawOrderWorld>(nullptr, 2, false, maxCount, minDelta);
    }
};

// Lays the segment's noted records out, as a traversal's request does.
inline void Update(DrawZDepthSegment* segment)
{
    if (Objects::IWorldIterator* it = segment->GetIterator(Objects::eSceneFilterOriginal))
        it->Delete();
}

// The nodes of an ordered segment, back to front.
inline std::vector<ARenderNode*> Order(DrawZDepthSegment* segment)
{
    std::vector<ARenderNode*> nodes;
    for (DrawOrderNodeAttachment* r = static_cast<DrawOrderedSegment*>(segment)->Head(); r; r = r->Next())
        nodes.push_back(r->Node());
    return nodes;
}

inline float ZOf(BaseDrawOrderWorld* world, ARenderNode* node)
{
    NodeAttachment* record = world->Record(node);
    return record ? record->Z() : -100.0f;
}

inline int OwnCount(DrawZDepthSegment* segment)
{
    return segment && segment->World() ? segment->World()->Count() : -1;
}
} // namespace DrawOrderTests
