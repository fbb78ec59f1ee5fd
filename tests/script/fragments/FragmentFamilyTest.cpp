/*
 * Checks how small harness fragments build their output from their inputs, and which lists take a
 * reference to what is added to them. The list tests compare reference counts before, during and
 * after an inner scope, whose end destroys the lists and shows what they give back.
 */
#include "platform/objects/model/AutoPtr.h"
#include "script/fragments/CombineStringsPF.h"
#include "script/fragments/InOutPF.h"
#include "script/interpreter/AScriptInterpreter.h"
#include "script/lists/FragmentInfo.h"
#include "script/lists/ListOfFragments.h"
#include "script/lists/ListOfRawFragments.h"
#include "script/lists/ListOfShadower.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
TEST(FragmentFamilyTest, TheHarnessFragmentsJoinTheirInputs)
{
    Objects::AutoPtr<CombineStringsPF> combine = new CombineStringsPF();
    EXPECT_EQ(combine->Name(), U(u"appendPF"));
    EXPECT_TRUE(combine->Run(nullptr));
    EXPECT_EQ(Utf8(combine->Output(0)->AsString()), "{ AB }");

    Objects::AutoPtr<InOutPF> inOut = new InOutPF();
    EXPECT_EQ(inOut->Name(), U(u"inOutPF"));
    EXPECT_TRUE(inOut->Run(nullptr));
    // The effective output is the first input itself, so a run writes its result over what it
    // read: "A" becomes "A + B".
    EXPECT_EQ(Utf8(inOut->EffectiveOutput(0)->AsString()), "A + B");
    EXPECT_EQ(Utf8(inOut->Input(0)->AsString()), "A + B") << "the output is the first input";

    // The clone takes over the input as it stands after the run, "A + B", so its own run appends
    // once more.
    Objects::AutoPtr<InOutPF> copy = static_cast<InOutPF*>(inOut->Clone());
    ASSERT_NE(copy, nullptr);
    copy->Run(nullptr);
    EXPECT_EQ(Utf8(copy->Input(0)->AsString()), "A + B + B");
    EXPECT_EQ(Utf8(inOut->Input(0)->AsString()), "A + B") << "the copy writes its own input";
}

TEST(FragmentFamilyTest, ListsHoldTheirFragmentsAsTheySay)
{
    Objects::AutoPtr<CombineStringsPF> f = new CombineStringsPF();
    const int base = f->RefCount();
    {
        // The raw list stores the pointer without a reference, so the fragment has to outlive the
        // list.
        ListOfRawFragments raw;
        raw.Add(f.Get());
        EXPECT_EQ(f->RefCount(), base);
    }
    EXPECT_EQ(f->RefCount(), base);
    {
        ListOfFragments counted;
        counted.Add(f.Get());
        EXPECT_EQ(f->RefCount(), base + 1);
        // Copying a counted list takes a reference of its own for the fragment: one for each list
        // makes base + 2.
        ListOfFragments copy(counted);
        EXPECT_EQ(f->RefCount(), base + 2);
    }
    EXPECT_EQ(f->RefCount(), base) << "each list gives its reference back";

    FragmentInfo a, b;
    a.name = b.name = U(u"Row");
    // Only one of the two rows gets a keyword, so their equality shows that keywords are not
    // compared.
    a.keywords.Add(U(u"x"));
    EXPECT_TRUE(a == b) << "rows compare by name";
    ListOfFragmentInfo rows;
    rows.Add(a);
    ListOfFragmentInfo rowsCopy(rows);
    EXPECT_EQ(rowsCopy[0].keywords.Count(), 1);
}

TEST(FragmentFamilyTest, ShadowerListsAreCountedObjects)
{
    Objects::AutoPtr<Devices::AShadower> one = new Devices::AShadower(), two = new Devices::AShadower();
    Objects::AutoPtr<ListOfShadower> list = new ListOfShadower();
    list->Add(one.Get());
    list->Add(two.Get());
    // Read while the first list exists, so the copy alone accounts for the + 1, whatever other
    // lists are alive.
    const int live = ListOfShadower::NetObjectCount();
    {
        Objects::AutoPtr<ListOfShadower> copy = new ListOfShadower(*list);
        EXPECT_EQ(one->RefCount(), 3) << "held by the test and both lists";
        EXPECT_EQ(copy->RefCount(), 1) << "a copy starts a count of its own";
        EXPECT_EQ(ListOfShadower::NetObjectCount(), live + 1);
    }
    EXPECT_EQ(one->RefCount(), 2);
    EXPECT_EQ(list->GetInterface(ListOfShadower::InterfaceID()), list.Get());
}
} // namespace ScriptTests
