/*
 * Builds a repeatable set of box positions and, when OpenSceneGraph is available, the same boxes
 * as one of its scene graphs. The box count goes into the position generator, and the resulting
 * vector feeds the graph builder, which stacks groups level by level until one root is left. The
 * corner and index tables give each box its shape. Separately, a depth-first walk over a world's
 * cells hands its other nodes to a callback, keeping one open iterator per level on an explicit
 * stack.
 */
#pragma once

// The scene of the package and node-memory benchmarks: unit boxes (8
// corners, 36 16-bit indices) at uniform random positions in [0, 1000)^3,
// the same positions every run, and OpenSceneGraph's form of it (a
// MatrixTransform and a Geode per box, each with its own Geometry, one shared
// StateSet, under Groups of 16).

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/ISpatialNode.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/spatial/IWorldIterator.h"

#if VYX_HAVE_OSG
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#endif

namespace BenchSupport
{
// VYX_BENCH_NODES boxes, or `fallback` when it is not set.
inline int BoxCount(int fallback)
{
    const char* text = std::getenv("VYX_BENCH_NODES");
    // atoi gives 0 for text that does not start with a number, so unset, non-numeric, zero and
    // negative values all lead to `fallback`.
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : fallback;
}

inline std::vector<Vyx::vec3<float>> BoxPositions(int count)
{
    std::vector<Vyx::vec3<float>> p(static_cast<size_t>(count));
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> u(0.0f, 1000.0f);
    for (auto& v : p)
    {
        // Each declarator is a full expression, so the three draws happen in the order x, y, z;
        // the sequence decides which box gets which position.
        const float x = u(random), y = u(random), z = u(random);
        v = {x, y, z};
    }
    return p;
}

// Centred on the origin, so a box's translation is its centre.
inline constexpr float kBoxCorners[8][3] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f},
                                            {-.5f, .5f, -.5f},  {-.5f, -.5f, .5f}, {.5f, -.5f, .5f},
                                            {.5f, .5f, .5f},    {-.5f, .5f, .5f}};
inline constexpr uint16_t kBoxIndices[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};

// Calls `visit` with every node of the world that is not a cell.
template <class Visit> void ForEachLeaf(Vyx::Objects::IWorld* world, Visit&& visit)
{
    using namespace Vyx::Objects;
    std::vector<IWorldIterator*> stack{world->GetIterator(eSceneFilterOriginal)};
    stack.back()->MoveFirst({0, 0, 0});
    while (!stack.empty())
    {
        ISpatialNode* n = stack.back()->MoveNext();
        if (!n)
        {
            // An exhausted iterator is deleted before its pointer is dropped; the loop then
            // resumes the parent cell where it had stopped.
            stack.back()->Delete();
            stack.pop_back();
            continue;
        }
        if (n->IsCell())
        {
            stack.push_back(n->GetIterator(eSceneFilterOriginal));
            stack.back()->MoveFirst({0, 0, 0});
        }
        else
            visit(n);
    }
}

#if VYX_HAVE_OSG
inline osg::ref_ptr<osg::Group> OsgBoxScene(const std::vector<Vyx::vec3<float>>& positions)
{
    osg::ref_ptr<osg::StateSet> shared = new osg::StateSet();
    std::vector<osg::ref_ptr<osg::Node>> level;
    level.reserve(positions.size());
    for (const Vyx::vec3<float>& p : positions)
    {
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(8);
        for (int k = 0; k < 8; ++k)
            (*v)[k] = osg::Vec3(kBoxCorners[k][0], kBoxCorners[k][1], kBoxCorners[k][2]);
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry();
        g->setVertexArray(v.get());
        g->addPrimitiveSet(new osg::DrawElementsUShort(GL_TRIANGLES, 36, kBoxIndices));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(g.get());
        geode->setStateSet(shared.get());
        osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform(osg::Matrix::translate(p.x, p.y, p.z));
        mt->addChild(geode.get());
        level.push_back(mt);
    }
    // 100 boxes become 7 groups (six of 16 and one of 4), then a single root. A single box skips
    // the loop, and its MatrixTransform, itself a Group, is returned.
    while (level.size() > 1)
    {
        std::vector<osg::ref_ptr<osg::Node>> up;
        up.reserve(level.size() / 16 + 1);
        for (size_t i = 0; i < level.size(); i += 16)
        {
            osg::ref_ptr<osg::Group> group = new osg::Group();
            for (size_t j = i; j < std::min(level.size(), i + 16); ++j)
                group->addChild(level[j].get());
            up.push_back(group);
        }
        level.swap(up);
    }
    return level[0]->asGroup();
}
#endif
} // namespace BenchSupport
