#pragma once

#include <functional>
#include <vector>

#include "MeshFixtures.h"
#include "SegmentChecks.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace IntersectionFixtures
{
using Graphics::ARenderList;
using Graphics::GeometryNode;

// Two overlapping cubes of 12 indexed triangles, each its own occurrence
// with a realized-data cache, in a scene world; a world for the results.
// The boxes lie inside the view of a camera of identity matrices.
struct TwoCubes
{
    static constexpr float kHalf = 0.25f;
    const float centreA[3] = {-0.1f, 0.0f, 0.5f};
    const float centreB[3] = {0.1f, 0.1f, 0.55f};
    Objects::AutoPtr<ARenderList> world = Objects::MakeShared<ARenderList>();
    Objects::AutoPtr<ARenderList> results = Objects::MakeShared<ARenderList>();
    Objects::AutoPtr<GeometryNode> a, b;

    explicit TwoCubes(Devices::AVirtualDevice& device)
    {
        a = AddCube(device, world.Get(), centreA, 1, 1, 1);
        b = AddCube(device, world.Get(), centreB, 0, 1, 0);
    }
    ~TwoCubes()
    {
        results->Clear();
        world->Clear();
    }

    // The node's realized data discarded, stored results included, and its
    // item realized again (a new item of the same mesh).
    static void Renew(GeometryNode& node)
    {
        node.Attributes()->ClearAll();
        Devices::IRenderItem* item = node.RenderItem();
        node.RenderItem(new Devices::RenderItem(item->EffectInst(), item->RenderGeometry()));
    }

    static Objects::AutoPtr<GeometryNode> AddCube(Devices::AVirtualDevice& device, ARenderList* into,
                                                  const float* c, float r, float g, float bl,
                                                  Objects::AutoPtr<Devices::IRenderGeom> mesh = nullptr)
    {
        Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        if (!mesh)
            mesh = MakeCube(c[0], c[1], c[2], kHalf);
        // A geometry node keeps its item in its realized-data cache.
        node->RenderItem(new Devices::RenderItem(DeviceTests::Solid(device, r, g, bl), mesh.Get()));
        into->Add(node.Get());
        return node;
    }

    void Box(const float* c, float* lo, float* hi) const
    {
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = c[k] - kHalf;
            hi[k] = c[k] + kHalf;
        }
    }

    // Every end of every segment lies on both cubes' surfaces.
    void ExpectOnBothSurfaces(const std::vector<float>& s) const
    {
        float loA[3], hiA[3], loB[3], hiB[3];
        Box(centreA, loA, hiA);
        Box(centreB, loB, hiB);
        for (size_t i = 0; i + 3 <= s.size(); i += 3)
        {
            EXPECT_TRUE(OnSurface(&s[i], loA, hiA)) << s[i] << " " << s[i + 1] << " " << s[i + 2];
            EXPECT_TRUE(OnSurface(&s[i], loB, hiB)) << s[i] << " " << s[i + 1] << " " << s[i + 2];
        }
    }
};

// The result nodes a world holds, in its order.
inline std::vector<IERenderNode*> ResultNodes(ARenderList& world)
{
    std::vector<IERenderNode*> nodes;
    Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterOriginal);
    for (Objects::ISpatialNode* n = it ? it->MoveNext() : nullptr; n; n = it->MoveNext())
        if (auto* r = static_cast<IERenderNode*>(n->GetInterface(IERenderNode::InterfaceID())))
            nodes.push_back(r);
    if (it)
        it->Delete();
    return nodes;
}

// Sets every input of that name: each fragment of a graph keeps its own.
inline int SetInputs(Devices::AFragment& fragment, const wchar* name,
                     const std::function<void(Devices::AParameter&)>& set)
{
    int n = 0;
    for (int i = 0; i < fragment.InputCount(); ++i)
        if (Devices::AParameter* p = fragment.Input(i))
            if (p->Name() == Objects::Intern(name))
            {
                set(*p);
                ++n;
            }
    return n;
}

template <class T> Objects::AutoPtr<T> CreateByName(const wchar* name)
{
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(Objects::Intern(name));
    T* object = dynamic_cast<T*>(clone);
    if (!object)
        delete clone;
    return Objects::AutoPtr<T>(object);
}
} // namespace IntersectionFixtures
