/*
 * Exercises AAttachable, which maps keys to data of three kinds: plain pointers it leaves alone,
 * IDelete data it owns, and counted data on which it holds a reference. The static counters in
 * Owned and Shared, together with RefCount, show when data is given up: on replacement, on removal
 * or with the death of the holder. Copying is checked for what it shares and what it leaves
 * behind, and a last test drives one object from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/objects/model/AAttachable.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/spatial/ASynchronizedWorldIterator.h"
#include "platform/objects/spatial/EmptyIterator.h"
#include "platform/objects/spatial/ISpatialNode.h"
#include "platform/objects/spatial/ITraversalSyncObject.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/objects/spatial/SingletonIterator.h"
#include "platform/objects/strings/UString.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
struct Owned : IDelete
{
    static inline int deleted = 0;
    void Delete() override
    {
        ++deleted;
        IDelete::Delete();
    }
};

struct Shared : ARefCounted
{
    static inline int destroyed = 0;
    ~Shared() override { ++destroyed; }
};

class Attachments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are static and outlive a test, so without this reset the totals of one test
        // would carry into the next.
        Owned::deleted = 0;
        Shared::destroyed = 0;
    }
    UString* plainKey = Intern(u"AttachedDZ");
    UString* ownedKey = Intern(u"NotifierList");
    UString* sharedKey = Intern(u"Vyx.ClippingPlanes");
};
} // namespace

TEST_F(Attachments, EachKindLivesAndDiesAsItShould)
{
    // The caller's own reference.
    Vyx::Objects::AutoPtr<Shared> planes = Vyx::Objects::MakeShared<Shared>();
    {
        AAttachable a;
        int value = 5;
        EXPECT_TRUE(a.AddAttachment(plainKey, &value));
        EXPECT_TRUE(a.AddIDeleteAttachment(ownedKey, new Owned));
        EXPECT_TRUE(a.AddRefCountedAttachment(sharedKey, planes));
        EXPECT_EQ(planes->RefCount(), 2); // gained a reference
        EXPECT_EQ(a.AttachmentCount(), 3);

        EXPECT_EQ(a.GetAttachment(plainKey), &value);
        EXPECT_NE(a.GetAttachmentIDeleteData(ownedKey), nullptr);
        EXPECT_EQ(a.GetAttachmentRefCountedData(sharedKey), planes);
        // Getters answer only their own kind.
        EXPECT_EQ(a.GetAttachmentRefCountedData(plainKey), nullptr);
        EXPECT_EQ(a.GetAttachment(ownedKey), nullptr);

        // One entry per key: a second add is refused and changes nothing.
        Owned* refused = new Owned;
        EXPECT_FALSE(a.AddIDeleteAttachment(ownedKey, refused));
        // Ownership passes only when the add succeeds, so the caller still has to delete the
        // refused object.
        refused->Delete();
        EXPECT_EQ(Owned::deleted, 1);

        // Replacing IDelete data deletes the old data.
        EXPECT_TRUE(a.SetIDeleteAttachment(ownedKey, new Owned));
        EXPECT_EQ(Owned::deleted, 2);
        // Set fails when the key is absent.
        EXPECT_FALSE(a.SetRefCountedAttachment(Intern(u"Vyx.Graphics.Billboard"), planes));
        // A failed set takes no reference: the two are still those of `planes` and of the entry
        // under sharedKey.
        EXPECT_EQ(planes->RefCount(), 2);

        // Removing destroys the IDelete data.
        EXPECT_TRUE(a.RemoveAttachment(ownedKey));
        EXPECT_EQ(Owned::deleted, 3);
        EXPECT_FALSE(a.RemoveAttachment(ownedKey));
        // A removed key can be used again. This object is left for the destructor of `a` and
        // becomes the fourth deletion.
        EXPECT_TRUE(a.AddIDeleteAttachment(ownedKey, new Owned));
    }
    // The object died: its IDelete data with it, the counted data lost one reference.
    EXPECT_EQ(Owned::deleted, 4);
    EXPECT_EQ(planes->RefCount(), 1);
    planes = nullptr;
    EXPECT_EQ(Shared::destroyed, 1);
}

TEST_F(Attachments, RefCountedReplacementAndNullData)
{
    AAttachable a;
    // A raw pointer holds no reference, so `first` dangles as soon as the entry is replaced below.
    Shared* first = new Shared;
    Vyx::Objects::AutoPtr<Shared> second = Vyx::Objects::MakeShared<Shared>();
    EXPECT_TRUE(a.AddRefCountedAttachment(sharedKey, first));
    EXPECT_TRUE(a.SetRefCountedAttachment(sharedKey, second));
    EXPECT_EQ(Shared::destroyed, 1); // the attachment held the only reference of `first`
    EXPECT_EQ(second->RefCount(), 2);
    EXPECT_TRUE(a.SetRefCountedAttachment(sharedKey, second)); // setting what is held changes nothing
    EXPECT_EQ(second->RefCount(), 2);
    EXPECT_TRUE(a.SetRefCountedAttachment(sharedKey, nullptr)); // null data is allowed
    // An entry with null data is still an entry; the getter returns null for it as for an absent
    // key, so only HasAttachment tells them apart.
    EXPECT_TRUE(a.HasAttachment(sharedKey));
    EXPECT_EQ(a.GetAttachmentRefCountedData(sharedKey), nullptr);
    EXPECT_EQ(second->RefCount(), 1);
    second = nullptr;
    EXPECT_FALSE(a.AddAttachment(nullptr, nullptr));
}

TEST_F(Attachments, CopiesNeverShareAnOwner)
{
    Vyx::Objects::AutoPtr<Shared> s = Vyx::Objects::MakeShared<Shared>();
    AAttachable a;
    int v = 1;
    a.AddAttachment(plainKey, &v);
    a.AddIDeleteAttachment(ownedKey, new Owned);
    a.AddRefCountedAttachment(sharedKey, s);
    {
        AAttachable b(a);
        EXPECT_EQ(b.GetAttachment(plainKey), &v);
        EXPECT_EQ(b.GetAttachmentRefCountedData(sharedKey), s);
        EXPECT_EQ(b.GetAttachmentIDeleteData(ownedKey), nullptr); // owned data stays with `a`
        // One reference each for `s`, `a` and `b`.
        EXPECT_EQ(s->RefCount(), 3);
        b = a;
        // Assignment gives up the reference `b` held and takes one for the copied entry; a missed
        // release would show 4.
        EXPECT_EQ(s->RefCount(), 3);
    }
    EXPECT_EQ(s->RefCount(), 2);
    // The death of `b` deletes nothing, because the owned entry was not copied into it. A copied
    // pointer would be deleted twice.
    EXPECT_EQ(Owned::deleted, 0);
    a.RemoveAllAttachments();
    EXPECT_EQ(Owned::deleted, 1);
    EXPECT_EQ(s->RefCount(), 1);
    s = nullptr;
}

// Threads that attach, read and remove under keys of their own on one object
// at once (its entries grow and move meanwhile) each find their own data,
// and none is lost or left.
TEST_F(Attachments, ThreadsAttachToOneObjectAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 40;
    std::vector<UString*> keys;
    // The two letters encode i % 26 and i / 26, so the 160 names are distinct; i = 27 gives the
    // ending "Bb".
    for (int i = 0; i < kThreads * kKeys; ++i)
        keys.push_back(Intern(u"AttachedByThread" + std::u16string(1, char16_t(u'A' + i % 26)) +
                              std::u16string(1, char16_t(u'a' + i / 26))));
    AAttachable a;
    // Sized once and not grown, so the addresses stay valid while threads use them. Each key has
    // its own element, which exposes an entry that answers for the wrong key.
    std::vector<int> values(keys.size());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Thread t works only on keys 40t to 40t + 39. A round must remove all it added,
                // since a leftover entry would make the add of the next round fail.
                for (int round = 0; round < 20; ++round)
                {
                    for (int k = t * kKeys; k < (t + 1) * kKeys; ++k)
                        if (!a.AddAttachment(keys[size_t(k)], &values[size_t(k)]))
                            ++wrong;
                    for (int k = t * kKeys; k < (t + 1) * kKeys; ++k)
                        if (a.GetAttachment(keys[size_t(k)]) != &values[size_t(k)])
                            ++wrong;
                    // Removal takes two passes, even positions and then odd ones, so entries go
                    // from between others that must still be found.
                    for (int k = t * kKeys; k < (t + 1) * kKeys; k += 2)
                        if (!a.RemoveAttachment(keys[size_t(k)]))
                            ++wrong;
                    for (int k = t * kKeys + 1; k < (t + 1) * kKeys; k += 2)
                        if (!a.RemoveAttachment(keys[size_t(k)]))
                            ++wrong;
                }
            });
    // The threads use these locals by reference, so they must end before the totals are read and
    // the locals go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(a.AttachmentCount(), 0);
}
