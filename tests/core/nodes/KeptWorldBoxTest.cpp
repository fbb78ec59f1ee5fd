#include "tests/core/nodes/GeometryTestSupport.h"

#include "core/changes/ItemChangePacket.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GeometryNode.h"
#include "core/worlds/SingleNodeWorld.h"
#include "platform/objects/math/ALocale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Fixtures;

namespace
{
Objects::SharedMatrix* Translation(float x, float y, float z)
{
    return new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, z}));
}

// What one realization of the node's world box gave a fresh state.
struct Realized
{
    int status = -1;
    Objects::SBox3 box;
    float lodRadius = 0.0f;
    Objects::AutoPtr<Objects::SharedMatrix> matrix;
    Objects::ALocale* locale = nullptr;
};

Realized RealizeUnder(GeometryNode& node, Objects::SharedMatrix* parent,
                      Objects::ALocale* parentLocale = nullptr)
{
    Traversal t;
    t.state->WorldMatrix(parent);
    t.state->WorldLocale(parentLocale);
    Realized r;
    r.status = node.RealizeWorldBox(t.dc, *t.state);
    r.box = t.state->CurrentBox();
    r.lodRadius = t.state->CurrentLODRadius();
    r.matrix = t.state->WorldMatrix();
    r.locale = t.state->WorldLocale();
    return r;
}

bool SameBits(const Realized& a, const Realized& b)
{
    return a.status == b.status && std::memcmp(&a.box.mMin, &b.box.mMin, sizeof a.box.mMin) == 0 &&
           std::memcmp(&a.box.mMax, &b.box.mMax, sizeof a.box.mMax) == 0 &&
           std::memcmp(&a.lodRadius, &b.lodRadius, sizeof a.lodRadius) == 0 && a.matrix.Get() &&
           b.matrix.Get() &&
           std::memcmp(&a.matrix->Matrix(), &b.matrix->Matrix(), sizeof(Objects::ADevMatrix)) == 0 &&
           a.locale == b.locale;
}

// A unit-box node at x + 1 under a parent at y + 100, in a world whose edits
// go through an object manager.
struct KeptScene
{
    Ref<SingleNodeWorld> world;
    StandardObjectManager manager{world};
    Ref<GeometryNode> node;
    Objects::AutoPtr<BoxMesh> mesh{new BoxMesh(Objects::Box3({0, 0, 0}, {1, 1, 1}))};
    Objects::AutoPtr<Objects::SharedMatrix> parent{Translation(0, 100, 0)};

    KeptScene()
    {
        node->RenderGeometry(mesh.Get());
        node->WorldMatrix(Translation(1, 0, 0), true);
        manager.AddNode(node);
        manager.SyncChanges();
    }
    void Apply(ChangePacket* packet)
    {
        manager.ChangeNode(packet);
        manager.SyncChanges();
    }
};
} // namespace

TEST(KeptWorldBox, EveryEditThatMovesTheBoxIsSeenByTheNextVisit)
{
    struct Edit
    {
        const char* what;
        std::function<void(KeptScene&)> apply;
        Objects::SBox3 expected;
        float x, y; // the combined matrix's translation
    };
    const Edit edits[] = {
        {"parent matrix changed in place",
         [](KeptScene& s) {
             s.parent->Set(Objects::ADevMatrix::Translation({0, 200, 0}));
         },
         Box(1, 200, 0, 2, 201, 1), 1, 200},
        {"parent matrix replaced", [](KeptScene& s) { s.parent = Translation(0, 300, 0); },
         Box(1, 300, 0, 2, 301, 1), 1, 300},
        {"node matrix through the object manager",
         [](KeptScene& s)
         {
             auto* packet = static_cast<ChangePacket*>(s.node->NewChangePacket());
             packet->ChangeType(ChangeFlag::NewMatrix);
             packet->NewMatrix(Translation(5, 0, 0));
             s.Apply(packet);
         },
         Box(5, 100, 0, 6, 101, 1), 5, 100},
        {"node matrix set by the host", [](KeptScene& s) { s.node->WorldMatrix(Translation(7, 0, 0), true); },
         Box(7, 100, 0, 8, 101, 1), 7, 100},
        {"mesh vertices moved, the same mesh handed again through the object manager",
         [](KeptScene& s)
         {
             s.mesh->ModelBox(Objects::Box3({0, 0, 0}, {3, 3, 3}));
             auto* packet = static_cast<ItemChangePacket*>(s.node->NewChangePacket());
             packet->ChangeType(ChangeFlag::NewMesh);
             packet->NewMesh(s.mesh.Get());
             s.Apply(packet);
         },
         Box(1, 100, 0, 4, 103, 3), 1, 100},
        {"node box set by the host",
         [](KeptScene& s)
         {
             Objects::SBox3 box = Box(0, 0, 0, 2, 2, 2);
             s.node->WorldBox(box);
         },
         Box(0, 100, 0, 2, 102, 2), 1, 100},
    };
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        KeptScene s;
        const Realized first = RealizeUnder(*s.node, s.parent.Get());
        // A second visit, under a parent made afresh with the same elements,
        // takes what the first kept: the same combined matrix object.
        Objects::AutoPtr<Objects::SharedMatrix> again(Translation(0, 100, 0));
        const Realized kept = RealizeUnder(*s.node, again.Get());
        ASSERT_EQ(first.box, Box(1, 100, 0, 2, 101, 1));
        ASSERT_EQ(kept.matrix.Get(), first.matrix.Get());
        ASSERT_TRUE(SameBits(kept, first));

        edit.apply(s);
        const Realized next = RealizeUnder(*s.node, s.parent.Get());
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.box, edit.expected);
        ASSERT_NE(next.matrix.Get(), nullptr);
        EXPECT_EQ(next.matrix->M41(), edit.x);
        EXPECT_EQ(next.matrix->M42(), edit.y);
    }
}

TEST(KeptWorldBox, AKeptVisitGivesWhatTheCompositionGivesInLocales)
{
    // A turned and shifted parent in a locale of its own, over a node in
    // another locale: every result of the kept visit, bit for bit, is the one
    // a node that keeps nothing makes.
    Objects::AutoPtr<Objects::ALocale> parentLocale(new Objects::ALocale(vec3<double>{1000.0, 0.0, 0.0}));
    Objects::AutoPtr<Objects::ALocale> nodeLocale(new Objects::ALocale(vec3<double>{0.0, 250.5, 0.0}));
    Objects::ADevMatrix turn;
    turn.M11(0.6f);
    turn.M12(0.8f);
    turn.M21(-0.8f);
    turn.M22(0.6f);
    turn.M41(3.25f);
    turn.M43(-7.5f);
    Objects::AutoPtr<Objects::SharedMatrix> parent(new Objects::SharedMatrix(turn));

    Ref<GeometryNode> node;
    Objects::AutoPtr<BoxMesh> mesh(new BoxMesh(Objects::Box3({-0.3f, 0.1f, 2.0f}, {1.7f, 0.9f, 2.5f})));
    node->RenderGeometry(mesh.Get());
    node->WorldMatrix(Translation(0.125f, 4, -1), true);
    node->Locale(nodeLocale.Get());

    const Realized first = RealizeUnder(*node, parent.Get(), parentLocale.Get());
    const Realized kept = RealizeUnder(*node, parent.Get(), parentLocale.Get());
    ASSERT_EQ(kept.matrix.Get(), first.matrix.Get());
    EXPECT_EQ(kept.locale, parentLocale.Get());

    Ref<GeometryNode> fresh(*node.get()); // copies keep nothing of the original's visits
    const Realized made = RealizeUnder(*fresh, parent.Get(), parentLocale.Get());
    EXPECT_NE(made.matrix.Get(), kept.matrix.Get());
    EXPECT_TRUE(SameBits(kept, made));

    // Under another parent locale nothing kept is taken.
    const Realized other = RealizeUnder(*node, parent.Get(), nullptr);
    EXPECT_NE(other.matrix.Get(), kept.matrix.Get());
    EXPECT_EQ(other.locale, nullptr);
}

TEST(KeptWorldBox, NodesWhoseBoxDependsOnTheViewKeepNothing)
{
    // A style graph's screen-space widening and a billboard depend on the
    // view, a host's box hook on the host: such nodes compose at every visit.
    KeptScene s;
    s.node->SetFlags(ItemFlag::HasStyle, true);
    const Realized a = RealizeUnder(*s.node, s.parent.Get());
    const Realized b = RealizeUnder(*s.node, s.parent.Get());
    EXPECT_NE(a.matrix.Get(), b.matrix.Get());
    s.node->SetFlags(ItemFlag::HasStyle, false);

    ARenderNode::RealizeBoxMethodCB([](Devices::ADrawContext&, TraversalState&, ARenderNode*)
                                    { return static_cast<Devices::EWorldBoxStatus>(0); });
    const Realized c = RealizeUnder(*s.node, s.parent.Get());
    const Realized d = RealizeUnder(*s.node, s.parent.Get());
    ARenderNode::RealizeBoxMethodCB(nullptr);
    EXPECT_NE(c.matrix.Get(), d.matrix.Get());
    EXPECT_TRUE(SameBits(c, d));
}

TEST(KeptWorldBox, AnEditSyncedThroughTheObjectManagerDropsEveryKeptBox)
{
    // The parent's locale given back and made again at the same address with
    // another origin: nothing the node compares shows it, the sync of the
    // host's edit that came with it does.
    KeptScene s;
    alignas(Objects::ALocale) unsigned char storage[sizeof(Objects::ALocale)];
    auto* locale = new (storage) Objects::ALocale(vec3<double>{0.0, 0.0, 0.0});
    const Realized first = RealizeUnder(*s.node, s.parent.Get(), locale);
    ASSERT_EQ(RealizeUnder(*s.node, s.parent.Get(), locale).matrix.Get(), first.matrix.Get());
    locale->~ALocale();
    locale = new (storage) Objects::ALocale(vec3<double>{0.0, 0.0, 50.0});

    auto* packet = static_cast<ChangePacket*>(s.node->NewChangePacket());
    packet->ChangeType(ChangeFlag::NewMatrix);
    packet->NewMatrix(Translation(1, 0, 0)); // the node stays where it is
    s.Apply(packet);
    const Realized next = RealizeUnder(*s.node, s.parent.Get(), locale);
    EXPECT_EQ(next.box, Box(1, 100, 50, 2, 101, 51));
    locale->~ALocale();
}
