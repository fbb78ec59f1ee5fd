/*
 * Exercises the in-memory storage through its stream interfaces: typed values written to a named
 * stream, child storages, and binary streams that append and seek. Readers find data by the name
 * it was written under and must ask for the values in the order they were written. No stream is
 * closed between writing and reading, so written data has to be visible at once.
 */
#include <gtest/gtest.h>

#include "platform/storage/MemoryStorage.h"

namespace
{
using namespace Qs;

TEST(MemoryStorage, TypedValuesReadBackInCallOrderAndNeverPastTheEnd)
{
    MemoryStorage storage;
    IWriteStreamBase* w = storage.CreateWriteStream(u"world");
    ASSERT_NE(w, nullptr);
    const int32_t i = -7;
    const double d = 2.5;
    const bool b[2] = {true, false};
    const uint32_t length = 3;
    EXPECT_TRUE(w->WriteInt32s(&i, 1));
    EXPECT_TRUE(w->WriteDoubles(&d, 1));
    EXPECT_TRUE(w->WriteBools(b, 2));
    EXPECT_TRUE(w->WriteLength(&length));
    EXPECT_TRUE(w->WriteWideChars(u"abc", 3));

    IReadStreamBase* r = storage.OpenReadStream(u"world");
    ASSERT_NE(r, nullptr);
    // The targets start with values other than the expected ones, the bools exactly inverted, so a
    // read that reports success without storing anything is caught.
    int32_t ri = 0;
    double rd = 0;
    bool rb[2] = {false, true};
    uint32_t rl = 0;
    char16_t text[3] = {};
    EXPECT_TRUE(r->ReadInt32s(&ri, 1));
    EXPECT_TRUE(r->ReadDoubles(&rd, 1));
    EXPECT_TRUE(r->ReadBools(rb, 2));
    EXPECT_TRUE(r->ReadLength(&rl));
    EXPECT_TRUE(r->ReadWideChars(text, 3));
    EXPECT_EQ(ri, -7);
    EXPECT_EQ(rd, 2.5);
    EXPECT_TRUE(rb[0]);
    EXPECT_FALSE(rb[1]);
    EXPECT_EQ(rl, 3u);
    EXPECT_EQ(std::u16string(text, 3), u"abc");
    EXPECT_TRUE(r->AtEnd());
    // A read at the end has to fail instead of handing out stale or made-up data.
    EXPECT_FALSE(r->ReadInt32s(&ri, 1));
}

TEST(MemoryStorage, ChildStoragesAndBinaryStreams)
{
    MemoryStorage storage;
    // With false the call only looks up, so it yields null until the storage has been created with
    // true; after that both forms return the same object.
    EXPECT_EQ(storage.OpenStorage(u"Vyx", false), nullptr);
    IStorageBase* vyx = storage.OpenStorage(u"Vyx", true);
    ASSERT_NE(vyx, nullptr);
    EXPECT_EQ(storage.OpenStorage(u"Vyx", false), vyx);
    EXPECT_EQ(vyx->OpenBinaryReadStream(u"stream_mesh_000"), nullptr);
    IBinaryWriteStream* page = vyx->OpenBinaryWriteStream(u"stream_mesh_000");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->WriteBinary("abcdef", 6));
    // Opened again, it writes at its end.
    EXPECT_TRUE(vyx->OpenBinaryWriteStream(u"stream_mesh_000")->WriteBinary("gh", 2));
    IBinaryReadStream* in = vyx->OpenBinaryReadStream(u"stream_mesh_000");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Size(), 8u);
    char buf[8] = {};
    EXPECT_TRUE(in->Seek(6));
    // Seeking to 6 in a stream of 8 bytes leaves two, so a request for 8 is a short read that
    // returns 2, not a failure.
    EXPECT_EQ(in->ReadBinary(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "gh");
    // Position 9 lies beyond the size of 8 and is refused.
    EXPECT_FALSE(in->Seek(9));
}
} // namespace
