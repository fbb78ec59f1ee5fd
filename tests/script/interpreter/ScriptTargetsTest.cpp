/*
 * Exercises the interpreter's commands for render targets, along with those for buffers,
 * viewports, scissor rectangles and clipping planes. The fixture hands one 1024 x 768 target to
 * each fragment as its "final" input, so relative sizes and fractions have known results. Some
 * tests queue commands on a fragment and run them with RenderFragment; others push the fragment as
 * the current one and call the interpreter directly, which lets them look at local targets before
 * the end of a run gives those back. Failures are read from LastError or from a Reports object.
 */
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/Target.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
// A script fragment with the target inputs, "final" holding a target of the device.
class ScriptTargetsTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        final = device->Caches().Targets().AcquireTarget(1024, 768, Objects::EFORMAT_R8G8B8A8_UNORM);
        // The fixture holds a reference of its own, so the target stays valid whatever the
        // fragments do with it; TearDown gives the reference back.
        final->AddRef();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: first the target, then the base class with its
        // device.
        final->ReleaseRef();
        ScriptTest::TearDown();
    }
    ScriptFragment* WithFinal(const wchar* name = u"Targets")
    {
        // The standard parameters have to be added before SetupRender, because they include the
        // "final" port that later resolves "@final". A test with several fragments gives each its
        // own name.
        ScriptFragment* f = Script(name);
        f->AddStdTargetParameters();
        interpreter->SetupRender(f, nullptr, nullptr, final);
        return f;
    }
    Devices::ATarget* final = nullptr;
};
} // namespace

TEST_F(ScriptTargetsTest, SizesNoIntCanHoldAreRefused)
{
    // 1024 x 1e10 (and a float2 variable of 1e30) have no int value: the
    // command says the size is invalid and makes no target.
    ScriptFragment* f = WithFinal();
    // Declare and AcquireTarget put plain names into the current fragment's locals, so a fragment
    // has to be current before these direct calls.
    interpreter->PushCurrentFragment(f);
    interpreter->Declare(U(u"huge"), U(u"float2"), U(u"1e30,1e30"));
    struct Case
    {
        const char16_t* name;
        // Either size may be null and is then passed on as null, so a case can test the absolute
        // or the relative size alone.
        const char16_t* size;
        const char16_t* relSize;
    };
    // For "wide" the width would be 1024 x 1e10, about 1e13, while an int ends near 2.1e9. In
    // "tall" the absolute size is fine, and the relative height alone is enough for a refusal.
    const Case cases[] = {{u"wide", nullptr, u"1e10,1"},    {u"tall", u"64,64", u"1,1e10"},
                          {u"nan", nullptr, u"nan,1"},      {u"infinite", nullptr, u"inf,inf"},
                          {u"variable", u"huge", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(U(c.name)));
        // Made anew for each case, so that a report from an earlier case cannot satisfy the check.
        Reports reports;
        interpreter->AcquireTarget(U(c.name), U(u"@final"), c.size ? U(c.size) : nullptr,
                                   c.relSize ? U(c.relSize) : nullptr, nullptr, nullptr);
        EXPECT_TRUE(reports.Has("(AcquireTarget: Invalid size)")) << reports.Joined();
        Devices::AParameter* made = f->Locals()[U(c.name)];
        // A refused command may or may not have made the variable; both are accepted as long as it
        // holds no target.
        EXPECT_TRUE(!made || !made->AsTarget());
    }
    EXPECT_EQ(interpreter->LocalTargetCount(), 0);
    interpreter->PopCurrentFragment();
}

// Runs the commands as a script first, where the end of the run empties the locals, and then
// repeats some of them by direct calls to look at the targets while they are held.
TEST_F(ScriptTargetsTest, RelativeSizesFollowTheFormatTargetAndMatchingTargetsAreKept)
{
    ScriptFragment* f = WithFinal();
    f->AddCommand(u"AcquireTarget", u"half", u"@final", nullptr, u"0.5,0.5");
    f->AddCommand(u"AcquireTarget", u"tiny", u"R8G8B8A8_UNORM", u"10,10", u"0.001,0.001");
    f->AddCommand(u"AcquireTarget", u"::kept", u"B8G8R8A8_UNORM", u"64,32");
    // The last argument is the multisampling flag. "false" is accepted, whereas "true" would fail
    // the whole run.
    f->AddCommand(u"AcquireTarget", u"single", u"@final", nullptr, nullptr, u"false");
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    // The variable itself is still among the locals after the run; only its target is gone.
    Devices::ATarget* half = f->Locals()[U(u"half")]->AsTarget();
    EXPECT_EQ(half, nullptr) << "local targets are given back when the fragment ends";
    Devices::ATarget* kept = interpreter->FindParam(U(u"::kept"))->AsTarget();
    ASSERT_NE(kept, nullptr) << "a global target stays";

    // Inside one run: sizes, reuse and the records of local targets.
    interpreter->PushCurrentFragment(f);
    interpreter->AcquireTarget(U(u"half"), U(u"@final"), nullptr, U(u"0.5,0.5"), nullptr, nullptr);
    half = f->Locals()[U(u"half")]->AsTarget();
    ASSERT_NE(half, nullptr);
    // Without an absolute size the fractions are taken of "final": 0.5 x 1024 = 512 and 0.5 x 768
    // = 384. The format comes from it as well.
    EXPECT_EQ(half->Width(), 512);
    EXPECT_EQ(half->Height(), 384);
    EXPECT_EQ(half->Format(), Objects::EFORMAT_R8G8B8A8_UNORM);
    interpreter->AcquireTarget(U(u"half"), U(u"@final"), nullptr, U(u"0.5,0.5"), nullptr, nullptr);
    EXPECT_EQ(f->Locals()[U(u"half")]->AsTarget(), half) << "the same description keeps the target";
    // The second request found the existing target, so it added no second record.
    EXPECT_EQ(interpreter->LocalTargetCount(), 1);
    interpreter->AcquireTarget(U(u"tiny"), U(u"R8G8B8A8_UNORM"), U(u"10,10"), U(u"0.001,0.001"), nullptr,
                               nullptr);
    // An absolute and a relative size were both given, and the width is 1 rather than 10, so the
    // relative size takes part even when an absolute one is there.
    EXPECT_EQ(f->Locals()[U(u"tiny")]->AsTarget()->Width(), 1);
    EXPECT_EQ(interpreter->ChangeLocalTargetCount(final, 1), -999) << "final has no record";
    // This count is what carries "half" through the release of unreferenced targets below; "tiny"
    // was given none and is emptied.
    EXPECT_EQ(interpreter->ChangeLocalTargetCount(half, 2), 2);
    interpreter->ReleaseUnreferencedLocalTargets();
    EXPECT_EQ(f->Locals()[U(u"tiny")]->AsTarget(), nullptr);
    EXPECT_EQ(f->Locals()[U(u"half")]->AsTarget(), half);
    // A release by name does not wait for the count, which is still 2 here: the record goes at
    // once.
    interpreter->ReleaseLocalTarget(U(u"half"));
    EXPECT_EQ(interpreter->LocalTargetCount(), 0);
    interpreter->PopCurrentFragment();
}

// Asking for multisampling is an error that ends the run, not a wish that is quietly ignored.
TEST_F(ScriptTargetsTest, MultisamplingCanOnlyBeTurnedOff)
{
    ScriptFragment* f = WithFinal();
    f->AddCommand(u"AcquireTarget", u"t", u"@final", nullptr, nullptr, u"true");
    EXPECT_FALSE(interpreter->RenderFragment(f));
    EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorUnsupported);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Only turning off MSAA is supported.");
}

// The second request differs in size, so the 16 x 16 target is given back and a new one asked for.
// If the variable still pointed at the old target, a script could draw into one that the cache is
// free to hand out again.
TEST_F(ScriptTargetsTest, AFailedReacquisitionLeavesTheVariableEmpty)
{
    ScriptFragment* f = WithFinal();
    interpreter->PushCurrentFragment(f);
    interpreter->AcquireTarget(U(u"t"), U(u"R8G8B8A8_UNORM"), U(u"16,16"), nullptr, nullptr, nullptr);
    ASSERT_NE(f->Locals()[U(u"t")]->AsTarget(), nullptr);
    Reports reports;
    // A width of 0 does fit an int, so it is not reported as an invalid size; the acquisition
    // itself fails with eScriptErrorTarget.
    interpreter->AcquireTarget(U(u"t"), U(u"R8G8B8A8_UNORM"), U(u"0,16"), nullptr, nullptr, nullptr);
    EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorTarget);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Failed to acquire target.");
    EXPECT_EQ(f->Locals()[U(u"t")]->AsTarget(), nullptr)
        << "the variable does not keep the target it gave back";
    interpreter->PopCurrentFragment();
}

// AssignTarget gives a target a second name without taking it over. The two fragments after that
// show its limits: the destination has to be a local name, and the source has to resolve to a
// target.
TEST_F(ScriptTargetsTest, AssignedTargetsAreSharedNotOwned)
{
    ScriptFragment* f = WithFinal();
    f->AddCommand(u"AssignTarget", u"mine", u"@final");
    f->AddCommand(u"ReleaseLocalTarget");
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    EXPECT_EQ(f->Locals()[U(u"mine")]->AsTarget(), final) << "no record: releasing locals leaves it";
    EXPECT_FALSE(final->mInCache) << "and the target was not given back to the cache";

    ScriptFragment* g = WithFinal(u"Bad");
    // The "::" prefix makes this a global name, which is refused as a destination.
    g->AddCommand(u"AssignTarget", u"::global", u"@final");
    EXPECT_FALSE(interpreter->RenderFragment(g));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid destTargetName.");
    ScriptFragment* h = WithFinal(u"Bad2");
    // No variable "plain" was declared, so there is no target to assign.
    h->AddCommand(u"AssignTarget", u"x", u"plain");
    EXPECT_FALSE(interpreter->RenderFragment(h));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid srcTargetName.");
}

// The one argument holds three entries separated by commas. "::shadow*" takes both shadow targets,
// while "::absent" is a plain name without a match and is reported. A released global vanishes as
// a variable too, so FindParam gives null, unlike a released local, whose variable stays and is
// only emptied.
TEST_F(ScriptTargetsTest, GlobalTargetsAreReleasedByPattern)
{
    ScriptFragment* f = WithFinal();
    for (const wchar* name : {u"::shadowA", u"::shadowB", u"::other"})
        f->AddCommand(u"AcquireTarget", name, u"R8G8B8A8_UNORM", u"8,8");
    f->AddCommand(u"ReleaseGlobalTargets", u"::shadow*,::absent,::gone*");
    Reports reports;
    ASSERT_TRUE(interpreter->RenderFragment(f));
    EXPECT_EQ(interpreter->FindParam(U(u"::shadowA")), nullptr);
    EXPECT_EQ(interpreter->FindParam(U(u"::shadowB")), nullptr);
    EXPECT_NE(interpreter->FindParam(U(u"::other")), nullptr);
    EXPECT_TRUE(reports.Has("The following target is not released: ::absent"));
    EXPECT_FALSE(reports.Has("::gone")) << "a pattern with * that matches nothing gives no warning";
}

TEST(ScriptDoesMatchTest, Wildcards)
{
    // Each pattern has to cover the whole of "abc": "ab" fails because the "c" is left over and
    // "*b" because the text does not end in "b", while in "a*c" the star stands for the "b".
    const struct
    {
        const wchar* pattern;
        bool match;
    } cases[] = {{u"abc", true}, {u"a*c", true}, {u"*c", true},  {u"a*", true},
                 {u"*b", false}, {u"*", true},   {u"b*", false}, {u"ab", false}};
    for (const auto& k : cases)
    {
        Objects::KString text(u"abc");
        EXPECT_EQ(ScriptInterpreter::DoesMatch(text, Objects::KString(k.pattern)), k.match)
            << Utf8(k.pattern);
    }
}

TEST_F(ScriptTargetsTest, BuffersAreSizedInSixtyFourBitsAndRefuseBadRequests)
{
    ScriptFragment* f = WithFinal();
    interpreter->PushCurrentFragment(f);
    AParameter* buffer = interpreter->AddNewParam(U(u"buf"), AParameter::eBuffer, false);
    AParameter* box = interpreter->AddNewParam(U(u"box"), AParameter::eFloat4, false);
    AParameter* plain = interpreter->AddNewParam(U(u"plain"), AParameter::eFloat, false);
    ASSERT_TRUE(buffer && box && plain);

    // The box is read as two corners, (0, 0) and (16, 8), so it covers 16 x 8 = 128 places. With 2
    // elements for each place that makes 256 elements, and at 4 bytes each 1024 bytes.
    box->AsFloat4(0, 0, 16, 8);
    interpreter->AcquireBuffer(U(u"buf"), U(u"box"), 4, 2, U(u"ReadWrite"));
    ASSERT_FALSE(interpreter->LastError().IsSet()) << Utf8(interpreter->LastError().Message());
    auto* made = static_cast<Devices::AStructuredBuffer*>(
        buffer->AsCountedObject()->GetInterface(Devices::AStructuredBuffer::InterfaceID()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Count(), 16 * 8 * 2);
    EXPECT_EQ(made->SizeInMemory(), size_t(16 * 8 * 2 * 4));
    EXPECT_EQ(made->Access(), 3);
    EXPECT_EQ(made->Usage(), 0x110);

    const struct
    {
        const char* label;
        const wchar* name;
        const wchar* rel;
        // size is the bytes of one element and value the number of elements for each place in the
        // box. In the last case the box alone covers 65536 x 65536 = 2^32 places, a product that
        // would wrap to 0 in 32 bits and look like a small request.
        int size, value;
        vec4<float> box;
    } bad[] = {
        {"inverted box", u"buf", u"box", 4, 1, {16, 0, 0, 8}},
        {"missing variable", u"nothing", u"box", 4, 1, {0, 0, 8, 8}},
        {"missing box", u"buf", u"noBox", 4, 1, {0, 0, 8, 8}},
        {"not a buffer", u"plain", u"box", 4, 1, {0, 0, 8, 8}},
        {"beyond 32 bits", u"buf", u"box", 65536, 65536, {0, 0, 65536, 65536}},
    };
    for (const auto& k : bad)
    {
        // Cleared by hand for each case, as an error left from the case before would satisfy the
        // checks below.
        interpreter->LastError().mErrorFlag = false;
        box->AsFloat4(k.box.x, k.box.y, k.box.z, k.box.w);
        interpreter->AcquireBuffer(U(k.name), U(k.rel), k.size, k.value, nullptr);
        EXPECT_TRUE(interpreter->LastError().IsSet()) << k.label;
        EXPECT_EQ(interpreter->LastError().ID(), eScriptErrorBuffer) << k.label;
    }
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptTargetsTest, ViewportAndScissorAreFractionsOfTheTarget)
{
    ScriptFragment* f = WithFinal();
    f->AddCommand(u"SetViewport", u"0,0,0.5,0.5");
    f->AddCommand(u"SetViewport", u"0,0,0,0");
    // Drops what was logged before the run, since the check below compares the whole list of
    // viewport lines. 0.5 x 1024 = 512 and 0.5 x 768 = 384.
    device->ClearLog();
    ASSERT_TRUE(interpreter->RenderFragment(f));
    EXPECT_EQ(Logged("Viewport "), (std::vector<std::string>{"Viewport 0 0 512 384"}))
        << "(0, 0, 0, 0) sends nothing";

    // Scissor rectangles of kind 0 are clamped and kept in fractions.
    ScriptFragment* g = WithFinal(u"Scissor");
    // The values are left, top, width and height: the right edge is (0.5 + 0.5) x 1024 = 1024 and
    // the bottom edge 1 x 768. The log line shows edges, not a size.
    g->AddCommand(u"SetScissorRect", u"0.5,0,0.5,1");
    g->AddCommand(u"SetTarget", u"0", u"@final");
    g->AddCommand(u"Clear", u"0,0,0,0");
    device->ClearLog();
    ASSERT_TRUE(interpreter->RenderFragment(g));
    const std::vector<std::string> scissors = Logged("Scissor ");
    // Other scissor rectangles may be sent in the same run, so the list is searched rather than
    // compared whole.
    EXPECT_NE(std::find(scissors.begin(), scissors.end(), "Scissor 512 0 1024 768"), scissors.end());
}

TEST_F(ScriptTargetsTest, ClippingPlanesAreAddedAndUndone)
{
    ScriptFragment* f = WithFinal();
    f->AddCommand(u"Declare", u"plane", u"double4", u"0,1,0,-2");
    f->AddCommand(u"AddClippingPlane", u"plane");
    ASSERT_TRUE(interpreter->RenderFragment(f));
    Objects::APlaneSetBase* set = context->ClippingPlanes();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), 1);
    EXPECT_DOUBLE_EQ(set->PlaneCoefficients(0).w, -2.0);
    // The end of the run leaves the plane in the context; it takes this call to undo the last Add.
    interpreter->RestoreClippingPlane();
    EXPECT_EQ(context->ClippingPlanes(), nullptr) << "the set the Add made is removed again";

    // A literal is no variable: the plane is (0, 0, 0, 0).
    interpreter->AddClippingPlane(vec4<double>{0, 0, 1, 0});
    // One plane was added before the loop and seven follow, which fills the eight places there
    // are.
    for (int i = 1; i < 8; ++i)
        interpreter->AddClippingPlane(vec4<double>{0, 0, 1, double(i)});
    EXPECT_EQ(context->ClippingPlanes()->Count(), 8);
    Reports reports;
    interpreter->AddClippingPlane(vec4<double>{1, 0, 0, 0});
    EXPECT_TRUE(reports.Has("GPU clipping plane is full"));
    interpreter->RestoreClippingPlane();
    EXPECT_EQ(context->ClippingPlanes()->Count(), 8) << "after a full Add, Restore changes nothing";
    // Restore left all eight planes in place, so the set is taken out of the context by hand.
    context->ClippingPlanes(nullptr);
}
} // namespace ScriptTests
