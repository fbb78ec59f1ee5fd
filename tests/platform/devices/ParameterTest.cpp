/*
 * Checks single parameters and the sets that hold them: what setters, copies and removals change,
 * and what they leave alone. Most objects are made with a bare new and handed to a parameter or
 * set, whose counted reference then keeps them alive, so a reference count shows who still holds
 * what. Copies are compared by pointer as well as by content, since a cloned entry must be a
 * different object while a shared one must be the same. The test that uses a device runs between
 * Sys::Initialize and Sys::Shutdown and drops its objects before the latter.
 */
#include "platform/devices/Parameter.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/ParameterSet.h"
#include "platform/devices/SharedParameterSet.h"
#include "platform/devices/StructWrapper.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/Memory.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(ParameterTest, SettersMarkTheValueSetAndChanged)
{
    Vyx::Objects::AutoPtr<AParameter> p =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Visible"), AParameter::eBool, 0, 0);
    EXPECT_EQ(p->Flags(), 0u);
    EXPECT_FALSE(p->IsSet());
    p->AsBool(true);
    // The masked flags are compared with the whole mask, not with zero, so that one bit alone
    // cannot pass: a single setter call must raise both.
    EXPECT_EQ(p->Flags() & 0x10000040u, 0x10000040u);
    EXPECT_TRUE(p->AsBool());
    // Clearing the dirty mark must leave the set mark alone, as the next two checks show.
    p->IsDirty(false);
    EXPECT_FALSE(p->IsDirty());
    EXPECT_TRUE(p->IsSet());

    // A direct write through the storage, then the caller marks it.
    Vyx::Objects::AutoPtr<AParameter> f4 =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Tint"), AParameter::eFloat4);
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

TEST(ParameterTest, SetsLookUpByInternedNameAndCopiesAreIndependent)
{
    AParameterSet set;
    // No AutoPtr holds these two; the references the set counts on them keep them alive.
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
    // The lookup finds the copy's own clone of A, so writing 7 there must leave the original at 0.
    copy[Vyx::Objects::Intern(u"A")]->AsInt(7);
    EXPECT_EQ(a->AsInt(), 0);
    EXPECT_NE(copy[0], a);
    // The set's reference kept A alive, so the pointer is not used from here on. B moves down from
    // index 1 to 0.
    EXPECT_TRUE(set.RemoveAt(0));
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set[0], b);
}

// The texture parameters of a set, in its order, through additions,
// removals, copies and clearing.
TEST(ParameterTest, SetsKeepTheirTextureParametersApart)
{
    auto named = [](const char16_t* name, int type)
    { return new AParameter(Vyx::Objects::Intern(name), type); };
    AParameterSet set;
    EXPECT_TRUE(set.TextureParameters().empty());
    AParameter* colour = named(u"Colour", AParameter::eFloat4);
    AParameter* base = named(u"Base", AParameter::eTexture);
    AParameter* cube = named(u"Cube", AParameter::eTextureCube);
    AParameter* volume = named(u"Volume", AParameter::eTextureVolume);
    // The positions become Colour 0, Base 1, Width 2, Cube 3 and Volume 4; the texture list skips
    // 0 and 2 and keeps the order of the rest.
    for (AParameter* p : {colour, base, named(u"Width", AParameter::eFloat), cube, volume})
        ASSERT_TRUE(set.Add(p));
    EXPECT_EQ(set.TextureParameters(), (std::vector<AParameter*>{base, cube, volume}));

    AParameterSet copy(set);
    ASSERT_EQ(copy.TextureParameters().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(copy.TextureParameters()[i], set.TextureParameters()[i]) << "the copy's own clones";
        EXPECT_EQ(copy.TextureParameters()[i]->Name(), set.TextureParameters()[i]->Name());
    }
    // The two indices differ: Cube is second among the textures but fourth in the whole set.
    EXPECT_EQ(copy.TextureParameters()[1], copy[3]);

    // The higher index is removed first, so that index 0 still means Colour in the next line.
    ASSERT_TRUE(set.RemoveAt(3)); // Cube
    ASSERT_TRUE(set.RemoveAt(0)); // Colour: no texture
    EXPECT_EQ(set.TextureParameters(), (std::vector<AParameter*>{base, volume}));
    AParameter* line = named(u"Line", AParameter::eTexture1D);
    ASSERT_TRUE(set.Add(line));
    EXPECT_EQ(set.TextureParameters(), (std::vector<AParameter*>{base, volume, line}));

    // Assignment replaces the copy's three earlier textures instead of adding to them, so the
    // count stays 3 rather than becoming 6.
    copy = set;
    EXPECT_EQ(copy.TextureParameters().size(), 3u);
    EXPECT_EQ(copy.TextureParameters()[2]->Name(), Vyx::Objects::Intern(u"Line"));
    set.Clear();
    EXPECT_TRUE(set.TextureParameters().empty());
    EXPECT_EQ(copy.TextureParameters().size(), 3u);
}

TEST(ParameterTest, StructValuesAreHeldAndComparedByTheirBytes)
{
    auto* op = new _SStencilOperation();
    op->pass = eStencilReplace;
    auto* wrapper = new StructWrapper<_SStencilOperation>(op, true, 0);
    // The count is taken with the wrapper already alive, so later checks are relative to it and do
    // not depend on other live objects.
    const int live = wrapper->CurObjectCount();
    EXPECT_EQ(wrapper->ByteSize(), sizeof(_SStencilOperation));
    // A count of 0 above means one record, while 3 means three. This temporary is gone at the end
    // of the statement and does not disturb the live count.
    EXPECT_EQ(StructWrapper<_SStencilOperation>(nullptr, false, 3).ByteSize(),
              3 * sizeof(_SStencilOperation));
    _SStencilOperation same = *op;
    StructWrapper<_SStencilOperation> view(&same, false, 0);
    view.AddRef();
    EXPECT_EQ(view.CurObjectCount(), live + 1);
    EXPECT_TRUE(wrapper->ValueEquals(view));
    // The view points at this local record rather than copying it, so the change shows through at
    // once.
    same.func = eCompareLess;
    EXPECT_FALSE(wrapper->ValueEquals(view));

    Vyx::Objects::AutoPtr<AParameter> p =
        Vyx::Objects::MakeShared<AParameter>(Vyx::Objects::Intern(u"Stencil"), AParameter::eCountedObject);
    p->AsStruct(wrapper);
    EXPECT_EQ(p->AsStruct(), wrapper);
    // A new object starts at zero references, so this one is the parameter's.
    EXPECT_EQ(wrapper->RefCount(), 1);
    p = nullptr; // frees the wrapper, which frees its record
    // The view added one live object and the freed wrapper took one away, which brings the count
    // back to its start.
    EXPECT_EQ(view.CurObjectCount(), live);
    // Releasing the last reference would free the object, which must not happen to one on the
    // stack; its count is set back directly instead.
    view.RefCount(0);
}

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
    // The plain getter reads element 0 of the array.
    EXPECT_EQ(p->AsCamera(), first);
    EXPECT_EQ(p->AsCameraArray(0), first);
    EXPECT_EQ(p->AsCameraArray(1), second);
    EXPECT_EQ(p->AsCameraArray(2), nullptr);
    EXPECT_EQ(second->RefCount(), 1);
    EXPECT_EQ(p->AsTarget(), nullptr) << "a camera is no target";
    // The clone shares the cameras and counts its own reference on them: the second goes from 1 to
    // 2, and back to 1 when the clone is dropped.
    Vyx::Objects::AutoPtr<AParameter> copy = p->Clone();
    EXPECT_EQ(copy->AsCameraArray(1), second);
    EXPECT_EQ(second->RefCount(), 2);
    copy = nullptr;
    EXPECT_EQ(second->RefCount(), 1);

    ATarget* target = device->RenderTarget(0);
    // The parameter was made as eCamera yet takes a target: the getters answer by the kind of
    // object held, not by the declared type.
    p->AsTarget(target);
    EXPECT_EQ(p->AsTarget(), target);
    EXPECT_EQ(p->AsCamera(), nullptr);
    SolidEffectInstance* solid = Solid(*device, 1, 1, 1);
    p->AsEffectInstance(solid);
    EXPECT_EQ(p->AsEffectInstance(), solid);
    EXPECT_EQ(p->AsTexture(), nullptr);
    // The parameter goes first because it still holds an effect instance made for the device, and
    // the device must be gone before the shutdown.
    p = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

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
    // The cast selects the base class's assignment, which must still carry over which entries are
    // on loan.
    static_cast<AParameterSet&>(copy) = set;
    EXPECT_NE(copy[0], own);
    EXPECT_EQ(copy[1], loan) << "a shared entry is not cloned";
    EXPECT_TRUE(copy.IsShared(1));
    // The loan moves from index 1 to 0, and its mark must move with it.
    set.RemoveAt(0);
    EXPECT_TRUE(set.IsShared(0));
}

} // namespace DeviceTests
