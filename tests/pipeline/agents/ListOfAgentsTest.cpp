/*
 * Checks that a ListOfAgents creates agents from registered names, and that an unknown name, a
 * null name or an unusable index leaves the list as it was.
 */
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
Objects::UString* RecordingName()
{
    // Registration happens on the first call alone; later calls return the same interned name.
    static Objects::UString* name = []
    {
        Objects::UString* n = Objects::Intern(u"Tests.RecordingAgent");
        Objects::ObjModel::Factory()->AddObject(n, new RecordingAgent());
        return n;
    }();
    return name;
}
} // namespace

TEST(ListOfAgents, AddAndInsertCreateByNameAndRefuseWhatTheyCannotPlace)
{
    ListOfAgents list;
    AAgent* a = nullptr;
    EXPECT_FALSE(list.AddAgent(Objects::Intern(u"Tests.NoSuchAgent"), &a));
    EXPECT_FALSE(list.AddAgent(nullptr));
    ASSERT_TRUE(list.AddAgent(RecordingName(), &a));
    ASSERT_TRUE(list.AddAgent(RecordingName()));
    EXPECT_EQ(list[0], a);

    // With two agents present, 2 would mean appending, which InsertAgent refuses just as it does
    // -1 and 5.
    struct Case
    {
        int index;
        bool accepted;
    } cases[] = {{-1, false}, {2, false}, {5, false}, {0, true}};
    for (const Case& c : cases)
    {
        AAgent* inserted = nullptr;
        const int before = list.Count();
        EXPECT_EQ(list.InsertAgent(RecordingName(), &inserted, c.index), c.accepted) << c.index;
        EXPECT_EQ(list.Count(), before + (c.accepted ? 1 : 0));
        if (c.accepted)
            EXPECT_EQ(list[c.index], inserted);
        else
            EXPECT_EQ(inserted, nullptr) << "nothing is created for a refused index";
    }
    // Index 0 now holds the inserted agent, so the first one has moved up by one.
    EXPECT_EQ(list[1], a);
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Delete();
}
} // namespace PipelineTests
