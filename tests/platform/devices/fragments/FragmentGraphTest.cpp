/*
 * Checks that a FragmentGraph keeps its fragments by position and becomes their parent, and that
 * cloning it clones the fragments too, so renaming one in the copy leaves the original alone.
 */
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

using Vyx::vec2;
using Vyx::vec3;

namespace DeviceTests
{

class NamedFragment : public AFragment
{
public:
    Vyx::Objects::IClone* Clone() override { return new NamedFragment(*this); }
};

TEST(FragmentGraphTest, CopiesHoldTheirOwnFragments)
{
    Vyx::Objects::AutoPtr<FragmentGraph> graph = Vyx::Objects::MakeShared<FragmentGraph>();
    NamedFragment* f = new NamedFragment();
    f->Name(Vyx::Objects::Intern(u"first"));
    EXPECT_EQ(f->InternalName(), Vyx::Objects::Intern(u"first"));
    ASSERT_TRUE(graph->AddFragment(f));
    // A null fragment is accepted and takes a slot. Fragment(1) is then null just as the
    // out-of-range Fragment(2) is, so only FragmentCount tells the two apart.
    ASSERT_TRUE(graph->AddFragment(nullptr));
    EXPECT_EQ(graph->FragmentCount(), 2);
    EXPECT_EQ(graph->Fragment(0), f);
    EXPECT_EQ(graph->Fragment(1), nullptr);
    EXPECT_EQ(graph->Fragment(2), nullptr);
    EXPECT_EQ(f->Parent(), graph);
    EXPECT_NE(graph->GetInterface(FragmentGraph::InterfaceID()), nullptr);
    EXPECT_EQ(f->GetInterface(FragmentGraph::InterfaceID()), nullptr);

    auto* copy = dynamic_cast<FragmentGraph*>(graph->Clone());
    ASSERT_NE(copy, nullptr);
    // Clone gives a raw pointer, so a reference is taken here and given back by ReleaseRef, after
    // which copy must not be used.
    copy->AddRef();
    ASSERT_NE(copy->Fragment(0), nullptr);
    EXPECT_NE(copy->Fragment(0), f);
    copy->Fragment(0)->Name(Vyx::Objects::Intern(u"renamed"));
    EXPECT_EQ(f->Name(), Vyx::Objects::Intern(u"first"));
    copy->ReleaseRef();
    graph = nullptr;
}

} // namespace DeviceTests
