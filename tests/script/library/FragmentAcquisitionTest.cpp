// AcquireFragment and the process-wide fragment-library manager.

#include <atomic>
#include <chrono>
#include <thread>

#include "script/library/FragmentLibraryAccess.h"
#include "serialization/libraries/FragmentManager.h"
#include "tests/script/library/GraphTestSupport.h"

namespace ScriptTests
{
namespace
{
// Reaches the helper's protected members.
class TestHelper : public Utilities::ScriptFragmentHelper
{
public:
    static Graphics::FragmentManager* Manager() { return mFragmentMgr.Load(); }
    using Utilities::ScriptFragmentHelper::GetNormalPass;
};

// An access whose managers are counted and whose library holds one fragment,
// "FromLibrary"; manager creation is slow, so that first calls overlap.
struct CountingLibrary
{
    static std::atomic<int> made, deleted, loads;
    static Graphics::FragmentManager* New()
    {
        ++made;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return new Graphics::FragmentManager(Graphics::eOperationLoad, u"/nonexistent/library.vyxf");
    }
    static AFragment* Load(Graphics::FragmentManager* manager, Objects::UString* name)
    {
        ++loads;
        return manager && name == U(u"FromLibrary") ? new StandIn(u"FromLibrary", {}, {}) : nullptr;
    }
    static void Delete(Graphics::FragmentManager* manager)
    {
        ++deleted;
        delete manager;
    }
};
std::atomic<int> CountingLibrary::made{0}, CountingLibrary::deleted{0}, CountingLibrary::loads{0};
const Graphics::FragmentLibraryAccess kCounting{&CountingLibrary::New, &CountingLibrary::Load,
                                                &CountingLibrary::Delete, nullptr};

class FragmentAcquisitionTest : public GraphTest
{
protected:
    void SetUp() override
    {
        Helper::Shutdown();
        mInstalled = Graphics::FragmentLibrary();
        Graphics::FragmentLibrary(&kCounting);
        CountingLibrary::made = CountingLibrary::deleted = CountingLibrary::loads = 0;
    }
    void TearDown() override
    {
        Helper::Shutdown();
        Graphics::FragmentLibrary(mInstalled);
        GraphTest::TearDown();
    }
    const Graphics::FragmentLibraryAccess* mInstalled = nullptr;
};

// A registered name is cloned without the library; another name goes to the
// library through one manager, made once however many threads ask first.
TEST_F(FragmentAcquisitionTest, TheFactoryFirstThenOneManagerForTheLibrary)
{
    Objects::AutoPtr<AFragment> a = Helper::AcquireFragment(U(u"VE_Bloom"));
    Objects::AutoPtr<AFragment> b = Helper::AcquireFragment(U(u"VE_Bloom"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->Name(), U(u"VE_Bloom"));
    EXPECT_EQ(TestHelper::Manager(), nullptr) << "a registered name never opens the library";
    EXPECT_EQ(CountingLibrary::loads, 0);

    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back(
            [&found]
            {
                Objects::AutoPtr<AFragment> f = Helper::AcquireFragment(U(u"FromLibrary"));
                found += f ? 1 : 0;
                EXPECT_EQ(Helper::AcquireFragment(U(u"NowhereAtAll")), nullptr);
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(found, 8);
    EXPECT_EQ(CountingLibrary::made, 1);
    EXPECT_EQ(CountingLibrary::deleted, 0);
    EXPECT_EQ(CountingLibrary::loads, 16);
    EXPECT_NE(TestHelper::Manager(), nullptr);

    // Shut-down deletes it once; a later unknown name makes a new one.
    Helper::Shutdown();
    Helper::Shutdown();
    EXPECT_EQ(CountingLibrary::deleted, 1);
    EXPECT_EQ(TestHelper::Manager(), nullptr);
    EXPECT_EQ(Helper::AcquireFragment(U(u"NowhereAtAll")), nullptr);
    EXPECT_EQ(CountingLibrary::made, 2);
    EXPECT_EQ(Helper::AcquireFragment(nullptr), nullptr);
}

// The library's last shut-down takes the manager down.
TEST(FragmentLibraryShutdownTest, TheLastShutDownDeletesTheManager)
{
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    const int users = Graphics::GFXToolkit::UseCount();
    Graphics::FragmentLibrary(&kCounting);
    CountingLibrary::made = CountingLibrary::deleted = 0;
    EXPECT_EQ(Helper::AcquireFragment(U(u"NowhereAtAll")), nullptr);
    ASSERT_NE(TestHelper::Manager(), nullptr);
    for (int i = 0; i < users; ++i)
        Graphics::GFXToolkit::Shutdown();
    EXPECT_EQ(CountingLibrary::made, 1);
    EXPECT_EQ(CountingLibrary::deleted, 1);
    EXPECT_EQ(TestHelper::Manager(), nullptr);
    Graphics::FragmentLibrary(nullptr);
    for (int i = 1; i < users; ++i)
        ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
}

// The shared normal pass: new each time without a slot, kept in a slot.
TEST_F(FragmentAcquisitionTest, TheNormalPassIsSharedThroughItsSlot)
{
    Objects::AutoPtr<AFragment> a = TestHelper::GetNormalPass(nullptr);
    Objects::AutoPtr<AFragment> b = TestHelper::GetNormalPass(nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.Get(), b.Get());
    AFragment* slot = nullptr;
    AFragment* first = TestHelper::GetNormalPass(&slot);
    Objects::AutoPtr<AFragment> held = first;
    EXPECT_EQ(slot, first);
    EXPECT_EQ(TestHelper::GetNormalPass(&slot), first);
    EXPECT_EQ(first->Name(), U(u"NPR_NormalDepthIDPass"));
}
} // namespace
} // namespace ScriptTests
