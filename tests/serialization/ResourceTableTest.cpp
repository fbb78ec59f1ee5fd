#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "serialization/drivers/ResourceTable.h"

namespace
{
using Vyx::Serialization::ResourceTable;

// An object the table only holds, never reads.
Vyx::Objects::IBaseInterface* Held(size_t i)
{
    return reinterpret_cast<Vyx::Objects::IBaseInterface*>(uintptr_t(0x1000) + i * 16);
}

// Keys and paths of every form come back as they were stored, whether held
// as addresses or as text; a key of an address in another form is another
// key; the first object and path stored under a key stay.
TEST(ResourceTable, KeysAndPathsOfEveryFormComeBackAsStored)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"0x55fb9da6a820", u"content.0x55fb9da6a820"},
        {u"0x55fb9da6a821", u"content.0x55fb9da76620.0x55fb9da6a821"},
        {u"content.0x55fb9da6a822", u"content.0x55fb9da6a822"},
        {u"0x55fb9da6a823", u"content.0x55fb9da6a823_1"},
        {u"0x055fb", u"content.0x055fb"},
        {u"0xABC", u"content.0xABC"},
        {u"Stock_Solid", u"content.Stock_Solid"},
        {u"0x1", u"content.x.0x1"},
        {u"0x2", u"content.0x1.0x3"},
        {u"0x3", u"content.0x1.0x2.0x3"},
        {u"0x4", u""},
    };
    ResourceTable table;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        table.Object(cases[i].first, Held(i));
        table.Path(cases[i].first, cases[i].second);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].first.begin(), cases[i].first.end()));
        EXPECT_EQ(table.Object(cases[i].first), Held(i));
        ASSERT_TRUE(table.Path(cases[i].first));
        EXPECT_EQ(*table.Path(cases[i].first), cases[i].second);
    }
    EXPECT_EQ(table.Object(u"content.0x55fb9da6a820"), nullptr);
    EXPECT_FALSE(table.Path(u"0x55fb9da6a822"));
    EXPECT_EQ(table.Object(u"0x55fb9da6a82"), nullptr);
    table.Object(cases[0].first, Held(99));
    table.Path(cases[0].first, u"content.other");
    EXPECT_EQ(table.Object(cases[0].first), Held(0));
    EXPECT_EQ(*table.Path(cases[0].first), cases[0].second);
    table.ForgetObject(cases[2].first);
    EXPECT_EQ(table.Object(cases[2].first), nullptr);
    EXPECT_EQ(*table.Path(cases[2].first), cases[2].second);
}
} // namespace
