/*
 * Checks how a class factory keeps prototype objects under interned names and clones them on
 * request. Two prototypes drive the tests: a reference-counted one that counts its live copies,
 * and an uncounted one that counts its Delete calls. Both counters are static, so a test that
 * reads one sets it to zero first, and the numbers then show when the factory destroys what it was
 * given. The last test uses the shared factory from ObjModel instead of a local one, so it must
 * take its entry out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/factory/Toolkit.h"
#include "platform/objects/model/IDelete.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

using namespace Vyx;
using namespace Vyx::Objects;

namespace
{
// A reference-counted prototype that counts its live copies.
class Agent : public ARefCounted, public IClone
{
public:
    static inline std::atomic<int> alive{0};
    explicit Agent(int v) : value(v) { ++alive; }
    // Copies are counted here as well, since Clone builds through this constructor and the
    // destructor counts down for clones too.
    Agent(const Agent& o) : ARefCounted(o), IClone(), value(o.value) { ++alive; }
    ~Agent() override { --alive; }
    IClone* Clone() override { return new Agent(*this); }
    UString* ClassName() override { return Intern(u"Test.Agent"); }
    int value;
};

// An uncounted prototype, given back with Delete.
class Plain : public IDelete, public IClone
{
public:
    // Static, so the count can still be read once the object is gone.
    static inline int deleted = 0;
    IClone* Clone() override { return new Plain; }
    void Delete() override
    {
        ++deleted;
        IDelete::Delete();
    }
};

} // namespace

TEST(ClassFactory, CreateClonesThePrototypeAndOwnsIt)
{
    ClassFactory factory;
    Agent::alive = 0;
    UString* name = Intern(u"Test.Factory.Agent");
    EXPECT_TRUE(factory.AddObject(name, new Agent(5)));
    EXPECT_TRUE(factory.Contains(name));
    ASSERT_NE(factory.Find(name), nullptr);
    EXPECT_EQ(factory.Find(name)->name, name);

    IClone* made = factory.Create(name);
    Agent* agent = dynamic_cast<Agent*>(made);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->value, 5);
    EXPECT_NE(static_cast<IClone*>(agent), factory.Find(name)->prototype);
    // One is the prototype held by the factory, the other the clone just made.
    EXPECT_EQ(Agent::alive, 2);
    // A clone arrives with no reference counted for the caller. AddRef followed by ReleaseRef
    // therefore drops the last reference and destroys it, taking alive from 2 to 1.
    agent->AddRef();
    agent->ReleaseRef();
    EXPECT_EQ(Agent::alive, 1);

    // A second registration under the name is refused and leaves the first.
    Agent* second = new Agent(9);
    EXPECT_FALSE(factory.AddObject(name, second));
    // A refused prototype still belongs to the caller, who has to destroy it. The factory takes
    // ownership only when AddObject returns true.
    delete second;
    EXPECT_EQ(dynamic_cast<Agent*>(factory.Find(name)->prototype)->value, 5);

    EXPECT_EQ(factory.Create(Intern(u"Test.Factory.Unknown")), nullptr);
    EXPECT_EQ(factory.Create(nullptr), nullptr);
    Agent* stray = new Agent(1);
    EXPECT_FALSE(factory.AddObject(nullptr, stray));
    delete stray;
    EXPECT_EQ(Agent::alive, 1);

    EXPECT_TRUE(factory.RemoveObject(name));
    EXPECT_FALSE(factory.Contains(name));
    EXPECT_FALSE(factory.RemoveObject(name));
    // Removing the entry destroys the prototype, so nothing is left alive.
    EXPECT_EQ(Agent::alive, 0);
}

TEST(ClassFactory, ReplaceDestroysTheOldPrototype)
{
    ClassFactory factory;
    Plain::deleted = 0;
    UString* name = Intern(u"Test.Factory.Plain");
    EXPECT_TRUE(factory.ReplaceObject(name, new Plain)); // absent: added
    EXPECT_TRUE(factory.ReplaceObject(name, new Plain));
    // The first call found no entry and destroyed nothing; the second gave back the first
    // prototype. The removal below gives back the other, which makes 2.
    EXPECT_EQ(Plain::deleted, 1);
    EXPECT_TRUE(factory.RemoveObject(name));
    EXPECT_EQ(Plain::deleted, 2);
}

TEST(ClassFactory, PlugInsKeepTheirSuperClass)
{
    ClassFactory factory;
    UString* name = Intern(u"Test.Factory.PlugIn");
    UString* super = Intern(u"ScriptCallback");
    EXPECT_TRUE(factory.AddObject(name, super, nullptr, new Agent(2)));
    ASSERT_NE(factory.Find(name), nullptr);
    EXPECT_EQ(factory.Find(name)->superClass, super);
    EXPECT_EQ(factory.Count(), 1);
}

TEST(ClassFactory, AddUnderOwnClassName)
{
    ClassFactory factory;
    Agent::alive = 0;
    // Without a name argument the entry is filed under the prototype's own ClassName, here
    // Test.Agent.
    EXPECT_TRUE(factory.AddObject(static_cast<IClone*>(new Agent(3))));
    EXPECT_TRUE(factory.Contains(Intern(u"Test.Agent")));
    Plain* plain = new Plain;
    EXPECT_FALSE(factory.AddObject(static_cast<IClone*>(plain))); // no class name to file it under
    plain->Delete();
}

TEST(ClassFactory, ConcurrentCreateAndTheProcessFactory)
{
    ClassFactory* factory = ObjModel::Factory();
    EXPECT_EQ(factory, ObjModel::Factory());
    UString* name = Intern(u"Test.Factory.Concurrent");
    ASSERT_TRUE(factory->AddObject(name, new Agent(11)));
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&]
            {
                // Eight threads make 500 clones each from one prototype, so good must reach 4000.
                // Each thread destroys its clones itself, while the prototype stays in place until
                // all threads have been joined.
                for (int i = 0; i < 500; ++i)
                {
                    Agent* a = dynamic_cast<Agent*>(factory->Create(name));
                    if (a && a->value == 11)
                        ++good;
                    a->AddRef();
                    a->ReleaseRef();
                }
            });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good, 8 * 500);
    EXPECT_TRUE(factory->RemoveObject(name));
}
