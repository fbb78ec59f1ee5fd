/*
 * Checks the services Sys offers to the whole process: counted start and stop, the pipeline thread
 * count, the frame stamp, the winding flag, and the file handler's search for effects and the
 * fragment library. The file tests build small folder trees in the test output folder, add them as
 * search paths and compare the paths found. Much of the state here is static, so the tests that
 * change the thread count, the winding or the library path set it back afterwards.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

namespace
{
std::vector<int>* gOrder = nullptr;
// The context carries a small number instead of an address, so gOrder shows the order of the
// calls. gOrder must point to a living vector whenever a callback can run.
void Note(void* context)
{
    gOrder->push_back(static_cast<int>(reinterpret_cast<intptr_t>(context)));
}
int gDestroyed = 0;
// Handed over together with the engine, which Sys then keeps until the last stop and destroys
// through this function.
void DestroyEngine(Vyx::Objects::IBaseInterface* engine)
{
    ++gDestroyed;
    delete engine;
}
} // namespace

TEST(SysTest, StartAndStopAreCountedAndTheLastStopRunsCallbacksLastFirst)
{
    std::vector<int> order;
    gOrder = &order;
    ASSERT_TRUE(Sys::Initialize());
    ASSERT_TRUE(Sys::Initialize());
    Sys::AddShutdownCallback(&Note, reinterpret_cast<void*>(1));
    Sys::AddShutdownCallback(&Note, reinterpret_cast<void*>(2));
    Sys::StyleEngine(new Vyx::Objects::IBaseInterface(), &DestroyEngine);
    // A reset while running succeeds and keeps the callbacks and the count of starts, as the steps
    // below show.
    EXPECT_TRUE(Sys::Reset());
    Sys::Shutdown();
    // Two starts need two stops: the first one lowers the count from 2 to 1 and runs nothing.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(Sys::IsInitialized());
    Sys::Shutdown();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Sys::StyleEngine(), nullptr);
    EXPECT_FALSE(Sys::IsInitialized());
    EXPECT_FALSE(Sys::Reset());
    Sys::Shutdown(); // unmatched: nothing happens
    EXPECT_EQ(order.size(), 2u);
    EXPECT_GE(Sys::MaxPipelineThreads(), 1);
    // The vector is a local of this test, so the global pointer must not outlive it.
    gOrder = nullptr;
}

TEST(SysTest, PipelineThreadsFollowTheProcessorsTheProcessMayRunOn)
{
    // A thread held to one processor is told one pipeline thread; a count set
    // by the host wins over the mask.
    int seen = 0, set = 0;
    // On Linux, sched_setaffinity with 0 acts on the calling thread. A thread of its own takes the
    // narrow mask, so the test program's main thread keeps its processors.
    std::thread held(
        [&]
        {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
                return;
            int first = 0;
            // Looks for a processor that is already allowed, because processor 0 may lie outside
            // the mask, for example in a container.
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &mask))
                ++first;
            CPU_ZERO(&mask);
            CPU_SET(first, &mask);
            if (sched_setaffinity(0, sizeof(mask), &mask) != 0)
                return;
            seen = Sys::MaxPipelineThreads();
            // Six is more than the one processor in the mask, so reading it back shows that the
            // set count wins.
            Sys::MaxPipelineThreads(6);
            set = Sys::MaxPipelineThreads();
            Sys::MaxPipelineThreads(0);
        });
    // Joining puts the thread's writes to both numbers before the reads below. If a call on the
    // mask failed, both are still 0 and the checks fail.
    held.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(set, 6);
}

TEST(SysTest, FrameStampAdvancesAtEveryFrameEndAndWindingIsTheFoundations)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    const int before = Sys::FrameStamp();
    device->BeginFrame(nullptr);
    device->EndFrame();
    // Only a change is required, not a step of one.
    EXPECT_NE(Sys::FrameStamp(), before);
    const bool ccw = Vyx::Objects::ObjModel::mFrontIsCCW;
    // The flag is turned round from whatever it was, so the check cannot pass by a default value,
    // and it is put back because it is static.
    Vyx::Objects::ObjModel::mFrontIsCCW = !ccw;
    EXPECT_EQ(Sys::FrontIsCounterClockwise(), !ccw);
    Vyx::Objects::ObjModel::mFrontIsCCW = ccw;
    device = nullptr;
    Sys::Shutdown();
}

// An effect path written for another layout climbs with ".." and backslashes:
// it is found inside the effect folders, never above them.
TEST(SysTest, AClimbingEffectPathStaysInsideTheEffectFolders)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(VYX_TEST_OUTPUT_DIR) / "climbing";
    const fs::path effects = root / "effects" / "VirtualDeviceGL4";
    fs::create_directories(effects / "shaders" / "direct3d9");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the search begins.
    std::ofstream(effects / "shaders" / "direct3d9" / "tone.fx") << "inside";
    // What the climb would reach if it were taken as written.
    std::ofstream(root / "outside.fx") << "outside";
    IFileHandler* files = Sys::FileHandler();
    ASSERT_NE(files, nullptr);
    files->AddSearchPath(Vyx::OS::Utf8ToUtf16(root.string()).c_str());

    // Held in a variable because the table below stores bare pointers: the text must live until
    // the loop ends.
    const std::u16string absolute = Vyx::OS::Utf8ToUtf16(
        fs::absolute(effects / "shaders" / "direct3d9" / "tone.fx").lexically_normal().string());
    struct Case
    {
        const char16_t* path;
        unsigned flags;
        const char* found; // relative to root, null for none
    };
    // In the first row the three leading climbs count for nothing and the rest is found below the
    // effect folder. "..\..\outside.fx" finds nothing, although plain "outside.fx" is found in the
    // added folder. With the extra flag, a path that climbs out and comes back, an absolute path
    // and one with a drive letter find nothing, even where the file named lies inside.
    const Case cases[] = {
        {u"..\\..\\..\\shaders\\direct3d9\\tone.fx", 5, "effects/VirtualDeviceGL4/shaders/direct3d9/tone.fx"},
        {u"shaders/./direct3d9/../direct3d9/tone.fx", 5,
         "effects/VirtualDeviceGL4/shaders/direct3d9/tone.fx"},
        {u"..\\..\\outside.fx", 5, nullptr},
        {u"outside.fx", 5, "outside.fx"},
        // Inside the effect folders only: what names a place outside them,
        // or anything not under them, finds nothing.
        {u"shaders/./direct3d9/../direct3d9/tone.fx", 5 | IFileHandler::kFindInsideEffectFolders,
         "effects/VirtualDeviceGL4/shaders/direct3d9/tone.fx"},
        {u"..\\..\\..\\shaders\\direct3d9\\tone.fx", 5 | IFileHandler::kFindInsideEffectFolders, nullptr},
        {u"shaders/../../effects/VirtualDeviceGL4/shaders/direct3d9/tone.fx",
         5 | IFileHandler::kFindInsideEffectFolders, nullptr},
        {u"outside.fx", 5 | IFileHandler::kFindInsideEffectFolders, nullptr},
        {absolute.c_str(), 5, "effects/VirtualDeviceGL4/shaders/direct3d9/tone.fx"},
        {absolute.c_str(), 5 | IFileHandler::kFindInsideEffectFolders, nullptr},
        {u"C:\\shaders\\direct3d9\\tone.fx", 5 | IFileHandler::kFindInsideEffectFolders, nullptr},
        {u"c:shaders/direct3d9/tone.fx", 5 | IFileHandler::kFindInsideEffectFolders, nullptr},
    };
    for (const Case& c : cases)
    {
        // The caller owns the string that Find returns; a null result means nothing was found.
        std::unique_ptr<Vyx::Objects::KString> found(files->Find(Vyx::Objects::KString(c.path), c.flags));
        if (!c.found)
        {
            EXPECT_EQ(found, nullptr) << Vyx::OS::Utf16ToUtf8(c.path);
            continue;
        }
        ASSERT_NE(found, nullptr) << Vyx::OS::Utf16ToUtf8(c.path);
        EXPECT_EQ(fs::path(Vyx::OS::Utf16ToUtf8(found->TextData())),
                  fs::absolute(root / c.found).lexically_normal())
            << Vyx::OS::Utf16ToUtf8(c.path);
    }
}

// The default fragment library is the set one, else the first found in the
// data folder, the added folders and the build tree's data folder, else the
// data folder's.
TEST(SysTest, TheDefaultFragmentLibraryIsTheFirstOneTheFoldersHold)
{
    namespace fs = std::filesystem;
    IFileHandler* files = Sys::FileHandler();
    ASSERT_NE(files, nullptr);
    const fs::path folder = fs::path(VYX_TEST_OUTPUT_DIR) / "fragment_library";
    fs::create_directories(folder);
    const fs::path library = folder / "VyxFragmentsLibrary.vyxf";
    std::ofstream(library) << "a library";
    files->AddSearchPath(Vyx::OS::Utf8ToUtf16(folder.string()).c_str());
    auto path = [files]
    {
        // The caller owns this string too. A null becomes an empty path, which the last check of
        // the test would catch.
        std::unique_ptr<Vyx::Objects::KString> p(files->DefaultFragmentLibraryPath());
        return p ? fs::path(Vyx::OS::Utf16ToUtf8(p->TextData())) : fs::path();
    };
    // The data folder is searched before the added ones, so a library there would hide the one
    // made above. The expected path is therefore checked only without it.
    const bool inDataFolder = fs::is_regular_file(fs::path(Sys::DataFolder()) / "VyxFragmentsLibrary.vyxf");
    if (!inDataFolder)
    {
        EXPECT_EQ(path(), library) << "an added folder's library";
    }
    files->DefaultFragmentLibraryPath(u"/elsewhere/Set.vyxf");
    EXPECT_EQ(path(), fs::path("/elsewhere/Set.vyxf")) << "the one set wins";
    // Null takes the set path away, and the folders are searched again.
    files->DefaultFragmentLibraryPath(nullptr);
    fs::remove(library);
    // The folders are looked at again on each request, so a removed library drops out at once.
    // There is still a path to name when none is found, as the next check shows.
    EXPECT_NE(path(), library) << "a library no longer there is not named";
    EXPECT_FALSE(path().empty());
}

} // namespace DeviceTests
