/*
 * Checks the device layer one piece at a time: vertex formats and buffers, parameters, effects,
 * recorded states, caches, cameras and the Sys start and stop. Tests that need a device create a
 * RecordingDevice, which keeps the states set on it and a text log of calls, and read both back.
 * Sys, its callbacks and the winding flag are shared by the whole process, so a test that changes
 * them puts them back before it ends. A device lives between Sys::Initialize and Sys::Shutdown,
 * and the pointers are set to null by hand because an AutoPtr would otherwise let go only at the
 * closing brace, after Shutdown. Many checks compare addresses or reference counts, since sharing
 * and ownership are what is being tested.
 */
#include "platform/devices/schemes/GraphicScheme.h"
#include <chrono>
#include <cmath>
#include <thread>

#include <sched.h>

#include "platform/devices/SharedParameterSet.h"
#include "platform/devices/StructWrapper.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/states/ExtendedStateSetter.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/states/StateChangeConverter.h"
#include "platform/devices/states/StateSetter.h"
#include "platform/devices/system/MemoryQueryHandler.h"
#include "platform/devices/system/Statistics.h"
#include "platform/devices/textures/SwapChain.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

// One row of the table below. The sizes add up over the bits: 0x1 alone takes 3 words, the 0x2 bit
// adds 3 and the 0x10000 bit adds 2, so 0x10003 gives 3 + 3 + 2 = 8 words in 3 fields.
struct FormatCase
{
    uint32_t bits;
    int stride; // in 4-byte words
    int fields;
};

// Empty on purpose: it only ties the parameter type to the suite, so that TEST_P can read a
// FormatCase through GetParam.
class VertexFormatCodeTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(VertexFormatCodeTest, LayoutMatchesTheCodeAndIsCanonical)
{
    const FormatCase& c = GetParam();
    AVertexFormat* f = FormatCache::Acquire(c.bits);
    // An ASSERT and not an EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Stride(0), c.stride);
    EXPECT_EQ(f->FieldCount(), c.fields);
    // The code must survive the round trip: the layout built from it reports the same bits again.
    EXPECT_EQ(f->FormatBits(), c.bits);
    // These two compare addresses. The bare code and a separate format object built from it must
    // lead to the same cached object, which is what lets formats be compared by pointer.
    EXPECT_EQ(FormatCache::Acquire(c.bits), f);
    EXPECT_EQ(FormatCache::Acquire(AVertexFormat(c.bits)), f);
}

// The rows from 0x10001 to 0xF0001 show that the bits from 0x10000 up to 0x80000 each add one
// field of 2 words: 0xF0001 has four of them, so 3 + 4 * 2 = 11 words and 5 fields.
INSTANTIATE_TEST_SUITE_P(Codes, VertexFormatCodeTest,
                         ::testing::Values(FormatCase{0x1, 3, 1}, FormatCase{0x3, 6, 2},
                                           FormatCase{0x81, 4, 2}, FormatCase{0x101, 7, 2},
                                           FormatCase{0x10001, 5, 2}, FormatCase{0x10003, 8, 3},
                                           FormatCase{0x30001, 7, 3}, FormatCase{0xF0001, 11, 5},
                                           FormatCase{0x5, 4, 2}));

// Builds a layout field by field and checks that the cache recognises it by content, then reads
// back where its fields were placed.
TEST(VertexFormatTest, EqualLayoutsShareOneObjectAndDifferentOnesDoNot)
{
    AVertexFormat custom;
    custom.AddField(VertexField(eFieldFloat3, eUsagePosition));
    custom.AddField(VertexField(eFieldFloat1, eUsageDrawOrder));
    custom.AddField(VertexField(eFieldFloat2, eUsageTexCoord, -1, 0, 1)); // a second stream
    AVertexFormat* canonical = FormatCache::Acquire(custom);
    ASSERT_NE(canonical, nullptr);
    // The cache must hand out an object of its own. The format given here lives on the stack, so a
    // cached pointer to it would dangle once the test returns.
    EXPECT_NE(canonical, &custom);
    EXPECT_EQ(FormatCache::Acquire(custom), canonical);
    // The first stream is the same in both formats; the extra texture coordinate field alone has
    // to keep them apart.
    EXPECT_NE(canonical, FormatCache::Acquire(eVFPosition | eVFDrawOrder));
    EXPECT_EQ(canonical->StreamCount(), 2);
    EXPECT_EQ(canonical->StreamOfSemantic(eUsageDrawOrder), 0);
    // Offsets are in floats, like the strides: the draw order follows the three position floats
    // and so starts at 3. The texture coordinate does not count here, as it sits in the other
    // stream.
    EXPECT_EQ(canonical->OffsetOfSemantic(eUsageDrawOrder), 3);
    EXPECT_EQ(canonical->StreamOfSemantic(eUsageTexCoord), 1);
    EXPECT_EQ(canonical->FormatBits(true) & 0x80000u, 0x80000u);
    // Stream and offset 0 are valid answers, so a field the format lacks is reported as -1.
    EXPECT_EQ(canonical->OffsetOfSemantic(eUsageNormal), -1);
}

// With this format a vertex is four floats, x y z and then the draw order, so vertex 0 fills s[0]
// to s[3] and vertex 1 fills s[4] to s[7].
TEST(VertexBufferBuilderTest, DrawOrderZWritesTheChannelOfTheCurrentVertex)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFDrawOrder));
    vb.AddPosition(1.0f, 2.0f, 3.0f);
    vb.AddPosition(4.0f, 5.0f, 6.0f);
    // Adding a vertex makes it the current one, so this value belongs to the second vertex and
    // ends up in s[7]. After CurrentVertex(0) the same call writes s[3].
    EXPECT_TRUE(vb.DrawOrderZ(0.25f));
    vb.CurrentVertex(0);
    EXPECT_TRUE(vb.DrawOrderZ(0.75f));
    const float* s = vb.Stream(0);
    EXPECT_FLOAT_EQ(s[3], 0.75f);
    EXPECT_FLOAT_EQ(s[7], 0.25f);
    EXPECT_FLOAT_EQ(s[4], 4.0f);

    VertexBufferBuilder plain(FormatCache::Acquire(eVFPosition));
    plain.AddPosition(0.0f, 0.0f, 0.0f);
    // Without a draw order channel there is nowhere to write, and the caller learns this from the
    // result.
    EXPECT_FALSE(plain.DrawOrderZ(0.5f));
}

// Appends a one-vertex buffer through a matrix and checks position and normal separately, because
// the two are transformed by different rules. Then it tries a builder whose format does not match.
TEST(VertexBufferBuilderTest, AppendsBuffersTransformedAndRefusesOtherFormats)
{
    VertexBufferBuilder source(FormatCache::Acquire(eVFPosition | eVFNormal));
    const int v = source.AddPosition(1.0f, 0.0f, 0.0f);
    source.SetNormal(v, 1.0f, 0.0f, 0.0f);
    Vyx::Objects::AutoPtr<AVertexBuffer> buffer = source.ToVertexBuffer();
    ASSERT_NE(buffer, nullptr);

    VertexBufferBuilder target(FormatCache::Acquire(eVFPosition | eVFNormal));
    // A quarter turn about z (x -> y) followed by a move of 10 along x.
    Vyx::Objects::ADevMatrix m;
    // Points are rows multiplied from the left, so the move sits in row 3. For (1, 0, 0) this
    // gives x = 1 * 0 + 10 = 10 and y = 1 * 1 = 1, while the normal (1, 0, 0) becomes (0, 1, 0).
    m(0, 0) = 0.0f, m(0, 1) = 1.0f, m(1, 0) = -1.0f, m(1, 1) = 0.0f;
    m(3, 0) = 10.0f;
    // Zero means success here; a refusal is -1, so the result must not be tested as a truth value.
    EXPECT_EQ(target.AppendVertexBuffer(buffer, &m), 0);
    // Six floats per vertex: the position is in p[0] to p[2] and the normal in p[3] to p[5].
    const float* p = target.Stream(0);
    EXPECT_FLOAT_EQ(p[0], 10.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    EXPECT_NEAR(p[3], 0.0f, 1e-6f); // the normal turns with the geometry, without the move
    EXPECT_NEAR(p[4], 1.0f, 1e-6f);

    VertexBufferBuilder other(FormatCache::Acquire(eVFPosition));
    // A refused append must leave the builder as it was, without half-copied vertices.
    EXPECT_EQ(other.AppendVertexBuffer(buffer), -1);
    EXPECT_EQ(other.VertexCount(), 0);
    buffer = nullptr;
}

// The flag given to ToIndexBuffer is only a request. 65535 is the largest value 16 bits can hold,
// so the first triangle may shrink to 2 bytes per index, while 65536 forces 4 bytes even when 16
// bits were asked for.
TEST(IndexBufferBuilderTest, SixteenBitOnlyWhenAskedAndEveryIndexFits)
{
    IndexBufferBuilder small;
    small.AddTriangle(0, 1, 65535);
    IndexBufferBuilder large;
    large.AddTriangle(0, 1, 65536);
    struct
    {
        IndexBufferBuilder* builder;
        bool sixteen;
        int size;
    } cases[] = {{&small, true, 2}, {&small, false, 4}, {&large, true, 4}};
    for (auto& c : cases)
    {
        Vyx::Objects::AutoPtr<AIndexBuffer> ib = c.builder->ToIndexBuffer(nullptr, c.sixteen);
        ASSERT_NE(ib, nullptr);
        EXPECT_EQ(ib->ElementSize(), c.size);
        EXPECT_EQ(ib->ElementCount(), 3);
        // Reads the largest index back to show that nothing was cut off: 65536 stored in 16 bits
        // would come back as 0.
        EXPECT_EQ(ib->Index(2), c.builder == &small ? 65535u : 65536u);
        ib = nullptr;
    }
    IndexBufferBuilder empty;
    // A builder without indices gives no buffer at all, so callers have to test the pointer before
    // using it.
    EXPECT_EQ(empty.ToIndexBuffer(), nullptr);
}

// A parameter tracks two things apart from its value: whether it was ever given one, and whether
// that value changed since somebody last looked.
TEST(ParameterTest, SettersMarkTheValueSetAndChanged)
{
    Vyx::Objects::AutoPtr<AParameter> p =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Visible"), AParameter::eBool, 0, 0);
    EXPECT_EQ(p->Flags(), 0u);
    EXPECT_FALSE(p->IsSet());
    p->AsBool(true);
    // The mask holds two bits, and comparing with the whole mask demands both. A test for non-zero
    // would already pass with one of them.
    EXPECT_EQ(p->Flags() & 0x10000040u, 0x10000040u);
    EXPECT_TRUE(p->AsBool());
    // Clearing the changed mark must not make the parameter look as if it had never been given a
    // value.
    p->IsDirty(false);
    EXPECT_FALSE(p->IsDirty());
    EXPECT_TRUE(p->IsSet());

    // A direct write through the storage, then the caller marks it.
    Vyx::Objects::AutoPtr<AParameter> f4 =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Tint"), AParameter::eFloat4);
    // Value() exposes the storage itself, so a write through it passes no setter and raises no
    // mark. MarkSet has to follow it.
    float* raw = static_cast<float*>(f4->Value());
    raw[0] = 0.5f;
    f4->MarkSet();
    EXPECT_FLOAT_EQ(f4->AsFloat4().x, 0.5f);
    EXPECT_TRUE(f4->IsDirty());
    // Setters of another width leave a value alone.
    p->AsFloat4(1, 2, 3, 4);
    EXPECT_TRUE(p->AsBool());
    f4 = nullptr;
    p = nullptr;
}

// Looks entries up by name and by position, and shows that copying a set clones its parameters
// instead of sharing them.
TEST(ParameterTest, SetsLookUpByInternedNameAndCopiesAreIndependent)
{
    AParameterSet set;
    AParameter* a = new AParameter(Vyx::Objects::Intern(u"A"), AParameter::eInt);
    AParameter* b = new AParameter(Vyx::Objects::Intern(u"B"), AParameter::eFloat);
    ASSERT_TRUE(set.Add(a));
    ASSERT_TRUE(set.Add(b));
    EXPECT_EQ(set[Vyx::Objects::Intern(u"B")], b);
    EXPECT_EQ(set.IndexOfName(Vyx::Objects::Intern(u"A")), 0);
    EXPECT_EQ(set.IndexOfName(Vyx::Objects::Intern(u"Missing")), -1);
    EXPECT_EQ(set[Vyx::Objects::Intern(u"Missing")], nullptr);
    EXPECT_FALSE(set.Add(nullptr));

    AParameterSet copy(set);
    // The write goes to the clone in the copy, so the original entry keeps its 0.
    copy[Vyx::Objects::Intern(u"A")]->AsInt(7);
    EXPECT_EQ(a->AsInt(), 0);
    EXPECT_NE(copy[0], a);
    // The test holds no reference of its own to the removed parameter, so only b is used from here
    // on. It moves down from position 1 to 0.
    EXPECT_TRUE(set.RemoveAt(0));
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set[0], b);
}

// The second constructor argument tells whether the wrapper owns the record: true for the heap
// record, false for the one on the stack. Two wrappers are equal when their records are, no matter
// where those records live.
TEST(ParameterTest, StructValuesAreHeldAndComparedByTheirBytes)
{
    auto* op = new _SStencilOperation();
    op->pass = eStencilReplace;
    auto* wrapper = new StructWrapper<_SStencilOperation>(op, true, 0);
    // Taken after the first wrapper exists and used as a base, so the checks below look at
    // differences and do not depend on other wrappers being alive.
    const int live = wrapper->CurObjectCount();
    EXPECT_EQ(wrapper->ByteSize(), sizeof(_SStencilOperation));
    // A count of 0 stands for a single record and a count of 3 for three in a row. The size comes
    // from the count alone, so no data is needed.
    EXPECT_EQ(StructWrapper<_SStencilOperation>(nullptr, false, 3).ByteSize(),
              3 * sizeof(_SStencilOperation));
    _SStencilOperation same = *op;
    StructWrapper<_SStencilOperation> view(&same, false, 0);
    view.AddRef();
    EXPECT_EQ(view.CurObjectCount(), live + 1);
    EXPECT_TRUE(wrapper->ValueEquals(view));
    same.func = eCompareLess;
    EXPECT_FALSE(wrapper->ValueEquals(view));

    Vyx::Objects::AutoPtr<AParameter> p =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Stencil"), AParameter::eCountedObject);
    p->AsStruct(wrapper);
    EXPECT_EQ(p->AsStruct(), wrapper);
    // The parameter holds the only reference, and reading the wrapper back through AsStruct did
    // not add one.
    EXPECT_EQ(wrapper->RefCount(), 1);
    p = nullptr; // frees the wrapper, which frees its record
    EXPECT_EQ(view.CurObjectCount(), live);
    // This wrapper lives on the stack, so its count is put back by hand. Releasing the last
    // reference is the way a heap object such as the other wrapper gets freed.
    view.RefCount(0);
}

// Transparency and the required vertex format are worked out from the current values, so they must
// change as soon as a setter is called.
TEST(SolidEffectInstanceTest, TransparencyAndRequiredFormatFollowTheValues)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<SolidEffectInstance> s = Solid(*device, 1, 0, 0);
    ASSERT_NE(s, nullptr);
    ADrawContext dc(device);
    EXPECT_FALSE(s->IsTransparent(dc));
    const Vyx::vec4<float> halfAlpha{1, 1, 1, 0.5f};
    // The optional colour takes part in this one question only: its alpha of 0.5 makes the answer
    // true although the instance itself is still opaque.
    EXPECT_TRUE(s->IsTransparent(dc, &halfAlpha));
    s->Opacity(0.5f);
    EXPECT_TRUE(s->IsTransparent(dc));
    EXPECT_EQ(s->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition));
    s->ColorSource(2);
    // With this colour source the mesh has to bring its own colours, so the required format grows
    // by that field.
    EXPECT_EQ(s->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition | eVFColor));
    auto* clone = static_cast<SolidEffectInstance*>(
        static_cast<EffectInstance*>(dynamic_cast<EffectInstance*>(s->Clone())));
    // The test takes its own reference to the clone here and gives it back with ReleaseRef below.
    clone->AddRef();
    clone->Opacity(1.0f);
    EXPECT_FLOAT_EQ(s->Opacity(), 0.5f);
    EXPECT_TRUE(clone->ValueEquals(*clone));
    // The clone was set to opacity 1 and the original stayed at 0.5, which is enough to make them
    // differ.
    EXPECT_FALSE(clone->ValueEquals(*s));
    clone->ReleaseRef();
    s = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

// Setters only record. The device changes at the commit, which also keeps the old values for the
// restore, and the recorded set stays usable for further commits.
TEST(StateSetterTest, RecordsOnceCommitsAgainAndRestores)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    StateSetter setter(device);
    // With nothing recorded there is nothing to commit, and the result says so.
    EXPECT_FALSE(setter.CommitIfValid(false));
    setter.DepthWriteEnable(false);
    setter.DepthFunction(eCompareLessEqual);
    setter.CommitNewStates();
    EXPECT_FALSE(device->DepthStencilState().depthWrite);
    EXPECT_EQ(device->DepthStencilState().depthFunction, eCompareLessEqual);
    setter.RestorePreviousState();
    // These are the values the device had before the commit, not values the setter was given.
    EXPECT_TRUE(device->DepthStencilState().depthWrite);
    EXPECT_EQ(device->DepthStencilState().depthFunction, eCompareLess);
    // The recorded states are committed again without being given again.
    EXPECT_TRUE(setter.CommitIfValid(false));
    EXPECT_FALSE(device->DepthStencilState().depthWrite);
    setter.RestorePreviousState();
    // Only the kinds of state that were set are touched.
    device->ClearLog();
    // The log was cleared just before, so it holds only what this commit and its restore sent to
    // the device.
    setter.CommitIfValid(false);
    setter.RestorePreviousState();
    // A search from the back that may only start at position 0 can match nowhere but at the front,
    // so this is a starts-with test that ignores the arguments in the log line.
    for (const std::string& line : device->Log())
        EXPECT_EQ(line.rfind("SetDepthStencilState", 0), 0u) << line;
    device = nullptr;
    Sys::Shutdown();
}

namespace
{
// A callback is a plain function with one context pointer and cannot capture the vector, so it
// finds it here. It points at a local of the test and must be set back to null before that goes
// away.
std::vector<int>* gOrder = nullptr;
// The context is not an address but a small number packed into the pointer; it is cast back and
// never dereferenced.
void Note(void* context)
{
    gOrder->push_back(static_cast<int>(reinterpret_cast<intptr_t>(context)));
}
int gDestroyed = 0;
// Handed over together with the engine, so Sys frees it through this function, and the counter
// shows how often that happened.
void DestroyEngine(Vyx::Objects::IBaseInterface* engine)
{
    ++gDestroyed;
    delete engine;
}
} // namespace

// Two starts need two stops. The first Shutdown must run nothing, and the second runs the
// callbacks in reverse order, destroys the engine and ends the initialised state.
TEST(SysTest, StartAndStopAreCountedAndTheLastStopRunsCallbacksLastFirst)
{
    std::vector<int> order;
    gOrder = &order;
    ASSERT_TRUE(Sys::Initialize());
    ASSERT_TRUE(Sys::Initialize());
    Sys::AddShutdownCallback(&Note, reinterpret_cast<void*>(1));
    Sys::AddShutdownCallback(&Note, reinterpret_cast<void*>(2));
    Sys::StyleEngine(new Vyx::Objects::IBaseInterface(), &DestroyEngine);
    EXPECT_TRUE(Sys::Reset());
    Sys::Shutdown();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(Sys::IsInitialized());
    Sys::Shutdown();
    // Running the last one first lets a later user still rely on what was registered before it.
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Sys::StyleEngine(), nullptr);
    EXPECT_FALSE(Sys::IsInitialized());
    EXPECT_FALSE(Sys::Reset());
    // The count must not fall below zero, and the callbacks must not run a second time: the order
    // still has two entries.
    Sys::Shutdown(); // unmatched: nothing happens
    EXPECT_EQ(order.size(), 2u);
    EXPECT_GE(Sys::MaxPipelineThreads(), 1);
    // The vector is about to go out of scope, so no pointer to it may stay behind.
    gOrder = nullptr;
}

TEST(SysTest, PipelineThreadsFollowTheProcessorsTheProcessMayRunOn)
{
    // A thread held to one processor is told one pipeline thread; a count set
    // by the host wins over the mask.
    int seen = 0, set = 0;
    // Affinity belongs to a thread on Linux, and 0 means the calling one. A helper thread takes
    // the restriction with it when it ends, so the thread running the other tests keeps all its
    // processors.
    std::thread held(
        [&]
        {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            // On an early return both results stay 0, so the checks after the join fail instead of
            // passing unnoticed.
            if (sched_getaffinity(0, sizeof(mask), &mask) != 0)
                return;
            // Processor 0 need not be allowed for this process, so the first allowed one is
            // searched for: with 2 and 3 allowed, this ends at 2.
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &mask))
                ++first;
            CPU_ZERO(&mask);
            CPU_SET(first, &mask);
            if (sched_setaffinity(0, sizeof(mask), &mask) != 0)
                return;
            seen = Sys::MaxPipelineThreads();
            Sys::MaxPipelineThreads(6);
            set = Sys::MaxPipelineThreads();
            // The count is shared by the whole process, so the 6 must not stay behind for later
            // tests.
            Sys::MaxPipelineThreads(0);
        });
    // The join also makes the helper's writes visible here, so two plain integers are enough.
    held.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(set, 6);
}

// The stamp only has to differ after a frame; no particular step is promised.
TEST(SysTest, FrameStampAdvancesAtEveryFrameEndAndWindingIsTheFoundations)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    const int before = Sys::FrameStamp();
    device->BeginFrame(nullptr);
    device->EndFrame();
    EXPECT_NE(Sys::FrameStamp(), before);
    const bool ccw = Vyx::Objects::ObjModel::mFrontIsCCW;
    // The flag is turned over to its opposite, so the check can only pass if Sys reads it each
    // time and does not hold a copy from start-up.
    Vyx::Objects::ObjModel::mFrontIsCCW = !ccw;
    EXPECT_EQ(Sys::FrontIsCounterClockwise(), !ccw);
    Vyx::Objects::ObjModel::mFrontIsCCW = ccw;
    device = nullptr;
    Sys::Shutdown();
}

// A released target goes back to the cache and is handed out again for the same size and format.
// Two targets in use at once must be different objects.
TEST(TargetCacheTest, ReleasedTargetsAreReusedAndBadSizesReported)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    TargetCache& cache = device->Caches().Targets();
    ATarget* a = cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ATarget* b = cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    a->Release();
    EXPECT_EQ(cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM), a);
    // The first target is in use again and has another format as well, so it must not be the
    // answer here.
    EXPECT_NE(cache.AcquireTarget(32, 16, Vyx::Objects::EFORMAT_R32_UINT), a);
    // Created only now, after the valid requests, so the one report expected below can come only
    // from the zero width.
    ReportCapture capture;
    EXPECT_EQ(cache.AcquireTarget(0, 16, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM), nullptr);
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0].message, u"(AcquireTarget: Invalid size)");
    device = nullptr;
    Sys::Shutdown();
}

// Activating a camera fills the draw context, and the checks below read the context, so they
// depend on that call. The eye is at z = -5 and looks at the origin, hence a view direction of +z.
TEST(DrawContextTest, CameraActivationGivesTheEyeAxesAndViewPlanes)
{
    ADrawContext dc;
    Vyx::Objects::AutoPtr<ARenderCamera> camera = Vyx::Objects::MakeShared<ARenderCamera>(
        new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
            {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Vyx::Objects::SharedMatrix(
            Vyx::Objects::ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 100.0f, true)));
    camera->Activate(dc);
    EXPECT_NEAR(dc.ViewPosition().z, -5.0f, 1e-5f);
    EXPECT_NEAR(dc.ViewDirection().z, 1.0f, 1e-5f);
    EXPECT_NEAR(dc.ViewUp().y, 1.0f, 1e-5f);
    EXPECT_FALSE(dc.IsOrthographic());
    // The camera was given only matrices, so both distances are recovered from the projection. The
    // far one suffers more from float rounding and gets the wider tolerance.
    EXPECT_NEAR(camera->NearClip(), 1.0f, 1e-4f);
    EXPECT_NEAR(camera->FarClip(), 100.0f, 1e-2f);
    // The six planes face inwards: a point is inside when no signed distance is negative, and a
    // point exactly on a plane still counts as inside.
    auto inside = [&](float x, float y, float z)
    {
        for (int i = 0; i < 6; ++i)
        {
            const Vyx::vec4<float>& p = dc.ViewPlanes()[i];
            if (p.x * x + p.y * y + p.z * z + p.w < 0.0f)
                return false;
        }
        return true;
    };
    // The origin is 5 in front of the eye, between the near distance 1 and the far distance 100.
    // At that depth the view reaches about 5 * tan(0.5) = 2.7 to each side, so x = 50 is well
    // outside.
    EXPECT_TRUE(inside(0, 0, 0));
    EXPECT_FALSE(inside(0, 0, -10)); // behind the eye
    EXPECT_FALSE(inside(0, 0, 200)); // beyond the far plane
    EXPECT_FALSE(inside(50, 0, 0));  // far to the side
    // A copy holds the same matrices and schemes; the local scheme wins over the global one.
    GraphicScheme* global = new GraphicScheme();
    GraphicScheme* local = new GraphicScheme();
    dc.GlobalGraphicScheme(global);
    EXPECT_EQ(dc.ActiveGraphicScheme(), global);
    dc.LocalGraphicScheme(local);
    EXPECT_EQ(dc.ActiveGraphicScheme(), local);
    EXPECT_EQ(local->RefCount(), 1);
    {
        // The inner scope ends the copy early, which shows that it takes its own reference to the
        // scheme and gives it back.
        ADrawContext copy(dc);
        EXPECT_EQ(copy.ProjMatrix(), camera->ProjectionMatrix());
        EXPECT_EQ(copy.ActiveGraphicScheme(), local);
        EXPECT_EQ(local->RefCount(), 2);
    }
    EXPECT_EQ(local->RefCount(), 1);
    // The context held the only reference to the local scheme, so that pointer is not used after
    // this call.
    dc.LocalGraphicScheme(nullptr);
    EXPECT_EQ(dc.ActiveGraphicScheme(), global);
    camera = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

// Times a short sleep and asks for the machine's memory. Both results depend on the machine, so
// they are checked against bounds, not exact values.
TEST(SysTest, StatisticsTimeAStageAndTheMemoryHandlerReportsTheMachine)
{
    Statistics& stats = Sys::Stats();
    stats.StartTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stats.EndTime();
    // The sleep is 5 ms, and the lower bound leaves 1 ms for clock granularity. The upper one
    // would also catch a result in microseconds, which would be around 5000 or more.
    EXPECT_GE(stats.TicksToMSec(), 4.0);
    EXPECT_LT(stats.TicksToMSec(), 5000.0);
    ASSERT_NE(Sys::mMemoryQueryHandler, nullptr);
    Sys::mMemoryQueryHandler->Prepare(0);
    EXPECT_GT(Sys::mMemoryQueryHandler->Query(0), 64ull << 20);
    EXPECT_EQ(Sys::mMemoryQueryHandler->Query(1), 0u);
}

// Two prepares and one release leave a count of 1, so the end of the traversal thread is logged
// but does not lower the count.
TEST(RecordingEventsTest, ThreadBookkeepingAndDebuggerEventsAreLogged)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device =
        Vyx::Objects::MakeShared<RecordingDevice>(u"VirtualDeviceGLCore", true);
    device->PrepareThreadForDrawing();
    device->PrepareThreadForDrawing();
    EXPECT_EQ(device->PreparedThreadCount(), 2);
    device->ReleaseThread();
    device->BeginEvent(u"Opaque");
    device->SetMarker(u"half way");
    device->EndEvent();
    device->TraversalThreadEnded();
    EXPECT_EQ(device->PreparedThreadCount(), 1);
    // Comparing the whole log checks the order and also that nothing else was recorded, not even
    // the reads of the thread count.
    EXPECT_EQ(device->Log(),
              (std::vector<std::string>{"PrepareThreadForDrawing", "PrepareThreadForDrawing", "ReleaseThread",
                                        "BeginEvent Opaque", "SetMarker half way", "EndEvent",
                                        "TraversalThreadEnded"}));
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests

namespace DeviceTests
{

// Each typed getter answers null when the object held is of another kind. Elements are counted
// references, and the parameter here has room for two.
TEST(ParameterTest, TypedObjectViewsAnswerOnlyForTheirKind)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<AParameter> p =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Camera"), AParameter::eCamera, 2);
    ARenderCamera* first = new ARenderCamera();
    ARenderCamera* second = new ARenderCamera();
    p->AsCameraArray(0, first);
    p->AsCameraArray(1, second);
    p->AsCameraArray(2, first); // beyond the array: ignored
    // The getter without an index reads element 0.
    EXPECT_EQ(p->AsCamera(), first);
    EXPECT_EQ(p->AsCameraArray(0), first);
    EXPECT_EQ(p->AsCameraArray(1), second);
    EXPECT_EQ(p->AsCameraArray(2), nullptr);
    EXPECT_EQ(second->RefCount(), 1);
    EXPECT_EQ(p->AsTarget(), nullptr) << "a camera is no target";
    // Cloning a parameter copies the references, not the cameras, so the second camera is now held
    // twice.
    Vyx::Objects::AutoPtr<AParameter> copy = p->Clone();
    EXPECT_EQ(copy->AsCameraArray(1), second);
    EXPECT_EQ(second->RefCount(), 2);
    copy = nullptr;
    EXPECT_EQ(second->RefCount(), 1);

    ATarget* target = device->RenderTarget(0);
    // The object stored decides which getter answers, not the camera type the parameter was
    // created with.
    p->AsTarget(target);
    EXPECT_EQ(p->AsTarget(), target);
    EXPECT_EQ(p->AsCamera(), nullptr);
    SolidEffectInstance* solid = Solid(*device, 1, 1, 1);
    p->AsEffectInstance(solid);
    EXPECT_EQ(p->AsEffectInstance(), solid);
    EXPECT_EQ(p->AsTexture(), nullptr);
    p = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests

namespace DeviceTests
{

// A set can own some entries and merely borrow others. Copying clones the owned ones, while a
// borrowed one stays the same object and keeps its mark.
TEST(ParameterTest, SharedEntriesStayOnLoanInCopies)
{
    AParameter* own = new AParameter(Vyx::Objects::Intern(u"Own"), AParameter::eInt);
    AParameter* loan = new AParameter(Vyx::Objects::Intern(u"Loan"), AParameter::eInt);
    ASharedParameterSet set;
    set.Add(own);
    ASSERT_TRUE(set.AddShared(loan));
    EXPECT_FALSE(set.IsShared(0));
    EXPECT_TRUE(set.IsShared(1));
    EXPECT_TRUE(set.IsShared(loan));
    ASharedParameterSet copy;
    // The cast selects the assignment of the base class. Even through that route the marks for
    // borrowed entries have to arrive in the copy.
    static_cast<AParameterSet&>(copy) = set;
    EXPECT_NE(copy[0], own);
    EXPECT_EQ(copy[1], loan) << "a shared entry is not cloned";
    EXPECT_TRUE(copy.IsShared(1));
    set.RemoveAt(0);
    // The borrowed entry moved from position 1 to 0 when the first was removed, and its mark has
    // to move with it.
    EXPECT_TRUE(set.IsShared(0));
}

// Covers three smaller contracts: the nested effect instance, the sampler a device keeps ready,
// and a swap chain used as a target.
TEST(EffectInstanceTest, NestedLocalInstancesAndStockSamplers)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<SolidEffectInstance> outer = Solid(*device, 1, 1, 1);
    EXPECT_EQ(NestedEffectData::LocalInstance(outer), nullptr);
    SolidEffectInstance* inner = Solid(*device, 0, 0, 0);
    outer->InitNestedEffectData(inner);
    EXPECT_EQ(NestedEffectData::LocalInstance(outer), inner);
    auto* clone = dynamic_cast<EffectInstance*>(outer->Clone());
    clone->AddRef();
    // The clone refers to the same inner instance and does not clone it as well.
    EXPECT_EQ(NestedEffectData::LocalInstance(clone), inner);
    clone->ReleaseRef();
    outer = nullptr;

    ASamplerState* stock = device->StockSamplerState();
    ASSERT_NE(stock, nullptr);
    // Asking twice gives the same object, so the sampler is not built anew for each caller.
    EXPECT_EQ(stock, device->StockSamplerState());
    EXPECT_EQ(stock->Filter(), eFilterLinear);
    EXPECT_EQ(stock->AddressU(), eAddressClamp);

    Vyx::Objects::AutoPtr<ASwapChain> chain =
        Vyx::Objects::MakeShared<ASwapChain>(device, 8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    EXPECT_TRUE(chain->StereoActiveBuffer(eStereoMono));
    // The chain was created without stereo, so only the mono buffer can be made active.
    EXPECT_FALSE(chain->StereoActiveBuffer(eStereoLeft));
    EXPECT_NE(chain->GetInterface(ATarget::InterfaceID()), nullptr);
    chain = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests

namespace DeviceTests
{

// The cache is keyed by name alone: adding an index buffer under the name of a vertex buffer
// replaces it, although the types differ.
TEST(BufferCacheTest, NamedBuffersAreSharedReplacedAndRemoved)
{
    BufferCache cache;
    const float xyz[6] = {0, 0, 0, 1, 2, 3};
    AVertexBuffer* points = BufferCache::CreatePositionBuffer(2, xyz);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->VertexFormat(), FormatCache::Acquire(eVFPosition));
    // Two points of three floats each, so element 5 is the z of the second point.
    EXPECT_EQ(reinterpret_cast<const float*>(points->StreamData(0))[5], 3.0f);
    const uint16_t idx[3] = {0, 1, 1};
    AIndexBuffer* indices = BufferCache::CreateIndexBuffer(3, 0, idx);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->ElementSize(), 2);
    EXPECT_EQ(BufferCache::CreateIndexBuffer(0, 0, idx), nullptr);

    Vyx::Objects::UString* name = Vyx::Objects::Intern(u"Unit.Point.VB");
    ASSERT_TRUE(cache.Add(name, points));
    EXPECT_EQ(cache.Acquire(name), points);
    EXPECT_EQ(cache.Acquire(Vyx::Objects::Intern(u"Missing")), nullptr);
    // Without this reference the replacement below would free the buffer, and its count could not
    // be read afterwards.
    points->AddRef(); // the test keeps one too
    ASSERT_TRUE(cache.Add(name, indices));
    EXPECT_EQ(points->RefCount(), 1) << "the replaced buffer is released";
    EXPECT_EQ(cache.Acquire(name), indices);
    EXPECT_TRUE(cache.Remove(indices));
    EXPECT_FALSE(cache.Remove(indices));
    EXPECT_EQ(cache.Count(), 0);
    points->ReleaseRef();
}

} // namespace DeviceTests

namespace DeviceTests
{

// Names match regardless of case, flags joined by a bar are combined (9 is 8 + 1, and All is 8 + 4
// + 2 + 1 = 15), and both unknown text and a null pointer give 0.
TEST(StateChangeConverterTest, ScriptNamesGiveTheDeviceNumbers)
{
    struct
    {
        int (*convert)(const Vyx::wchar*);
        const char16_t* text;
        int value;
    } cases[] = {
        {&StateChangeConverter::StringToStateChangeOp, u"FillMode", 1},
        {&StateChangeConverter::StringToStateChangeOp, u"depthfunction", 27},
        {&StateChangeConverter::StringToStateChangeOp, u"ReferenceStencil", 31},
        {&StateChangeConverter::StringToStateChangeOp, u"Bogus", 0},
        {&StateChangeConverter::StringToFillMode, u"Solid", eFillSolid},
        {&StateChangeConverter::StringToFillMode, u"WIREFRAME", eFillWireframe},
        {&StateChangeConverter::StringToCullMode, u"Back", eCullBack},
        {&StateChangeConverter::StringToColorWriteEnable, u"Red | Alpha", 9},
        {&StateChangeConverter::StringToColorWriteEnable, u"All", 15},
        {&StateChangeConverter::StringToBlend, u"InvSrcAlpha", eBlendInvSrcAlpha},
        {&StateChangeConverter::StringToBlend, u"BlendFactor", eBlendFactor},
        {&StateChangeConverter::StringToBlendOperation, u"Add", eBlendOpAdd},
        {&StateChangeConverter::StringToCompare, u"LessEqual", eCompareLessEqual},
        {&StateChangeConverter::StringToCompare, u"Always", eCompareAlways},
        {&StateChangeConverter::StringToStencilOperation, u"Replace", eStencilReplace},
        {&StateChangeConverter::StringToStencilOperation, nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.text), c.value)
            << (c.text ? Vyx::OS::Utf16ToUtf8(c.text) : std::string("(null)"));
}

// The alpha test is read from the device itself and the point size from its rasterizer state, so
// one commit and one restore have to cover both places.
TEST(StateSetterTest, TheExtendedSetterCarriesTheAlphaTestToTheDeviceAndBack)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    {
        // The setter uses the device, so its scope ends before the device is released.
        ExtendedStateSetter setter(device);
        EXPECT_FALSE(setter.HoldsStates());
        setter.AlphaTestEnabled(true);
        setter.AlphaTestFunction(eCompareGreater);
        setter.AlphaTestReference(0.5f);
        setter.PointSize(4.0f);
        EXPECT_TRUE(setter.HoldsStates());
        setter.CommitNewStates();
        EXPECT_TRUE(device->AlphaTestEnabled());
        EXPECT_EQ(device->AlphaTestFunction(), eCompareGreater);
        EXPECT_FLOAT_EQ(device->RasterizerState().pointSize, 4.0f);
        setter.RestorePreviousState();
        EXPECT_FALSE(device->AlphaTestEnabled());
        EXPECT_FLOAT_EQ(device->RasterizerState().pointSize, 1.0f);
        // Left committed without a restore, so that the destructor has something to undo.
        setter.CommitNewStates();
    } // the setter restores what it applied when it goes
    EXPECT_FALSE(device->AlphaTestEnabled());
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests

namespace DeviceTests
{

// A buffer is filed under the channel name given to Add, or under its own name when none is given.
// The result is its position in the set.
TEST(VertexBufferSetTest, ChannelsAreNamedReplacedAndHeld)
{
    Vyx::Objects::AutoPtr<VertexBufferSet> set =
        Vyx::Objects::MakeShared<VertexBufferSet>(nullptr, FormatCache::Acquire(eVFPosition));
    const float xyz[3] = {1, 2, 3};
    AVertexBuffer* a = BufferCache::CreatePositionBuffer(1, xyz);
    AVertexBuffer* b = BufferCache::CreatePositionBuffer(1, xyz);
    a->Name(Vyx::Objects::Intern(u"Extra"));
    EXPECT_EQ(set->Add(b, VertexBufferSet::StandardChannel()), 0);
    EXPECT_EQ(set->Add(a), 1);
    EXPECT_EQ(set->IndexOf(Vyx::Objects::Intern(u"Primitive.VB.Channel.Std")), 0);
    EXPECT_EQ(set->IndexOf(Vyx::Objects::Intern(u"Extra")), 1);
    EXPECT_EQ(set->IndexOf(Vyx::Objects::Intern(u"Missing")), -1);
    b->AddRef();
    // The first buffer now fills both positions: it replaces the other one at 0 and is still held
    // at 1 under its own name, so the count of streams stays 2.
    EXPECT_EQ(set->Add(a, VertexBufferSet::StandardChannel()), 0) << "a name is held once";
    EXPECT_EQ(b->RefCount(), 1);
    EXPECT_EQ(set->SafeBuffer(0), a);
    EXPECT_EQ(set->SafeBuffer(5), nullptr);
    EXPECT_EQ(set->StreamCount(), 2);
    b->ReleaseRef();
    set = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

// The camera is given only matrices, so field of view, aspect and axes are all worked out from
// them.
TEST(RenderCameraTest, FieldsOfViewAspectAndViewCopies)
{
    Vyx::Objects::AutoPtr<ARenderCamera> camera = Vyx::Objects::MakeShared<ARenderCamera>(
        new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
            {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Vyx::Objects::SharedMatrix(
            Vyx::Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 1.0f, 50.0f, true)));
    EXPECT_TRUE(camera->IsPerspective());
    EXPECT_NEAR(camera->VerticalFieldOfView(), 0.8f, 1e-5f);
    EXPECT_NEAR(camera->AspectRatio(), 2.0f, 1e-5f);
    // The aspect ratio scales the tangent of the half angle, not the angle: 2 * tan(0.4) is about
    // 0.846, which gives a horizontal field of about 1.40 and not 1.6.
    EXPECT_NEAR(std::tan(camera->HorizontalFieldOfView() / 2), 2.0f * std::tan(0.4f), 1e-5f);
    EXPECT_NEAR(camera->Up().y, 1.0f, 1e-5f);
    EXPECT_NEAR(camera->Right().x, 1.0f, 1e-5f);
    // The target distance belongs to the view, so CopyView has to carry it over together with the
    // view matrix.
    camera->TargetDistance(5.0f);

    Vyx::Objects::AutoPtr<ARenderCamera> other = Vyx::Objects::MakeShared<ARenderCamera>();
    other->CopyView(*camera);
    EXPECT_EQ(other->ViewMatrix(), camera->ViewMatrix());
    EXPECT_FLOAT_EQ(other->TargetDistance(), 5.0f);
    EXPECT_NE(other->ProjectionMatrix(), camera->ProjectionMatrix()) << "the projection stays";

    // The 2 only reserves room: after two additions the count is 2, not 4.
    CameraList list(2);
    list.Add(camera);
    // A null camera is kept as an entry, so the positions of the others still match the order of
    // adding.
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], camera);
    EXPECT_EQ(list[1], nullptr);
    // One reference belongs to the test and one to the list. Clear gives the second back and has
    // to cope with the null entry.
    EXPECT_EQ(camera->RefCount(), 2);
    list.Clear();
    EXPECT_EQ(camera->RefCount(), 1);
    other = nullptr;
    camera = nullptr;
}

} // namespace DeviceTests
