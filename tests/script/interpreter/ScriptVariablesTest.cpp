/*
 * Exercises how the interpreter declares variables, finds them by name and converts their values.
 * A "::name" is global, a plain name belongs to the locals of the current fragment, "@name" is one
 * of its ports, and "base.property" reads a property of what the base holds. Text that resolves to
 * no variable is tried as a literal by the commands and typed readers. Tests either queue
 * commands, run the fragment and then read its locals, or push the fragment as the current one and
 * call FindParam and the readers directly.
 */
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
using ScriptVariablesTest = ScriptTest;

// Fragment a has finished before b runs, so "::shared" has to outlive the run that declared it.
TEST_F(ScriptVariablesTest, GlobalsAreSharedAndLocalsBelongToTheirFragment)
{
    ScriptFragment* a = Script(u"A");
    a->AddCommand(u"Declare", u"::shared", u"float", u"2.5");
    a->AddCommand(u"Declare", u"mine", u"float", u"1");
    ScriptFragment* b = Script(u"B");
    b->AddCommand(u"Declare", u"seen", u"float", u"0");
    b->AddCommand(u"SetParameter", u"seen", u"::shared");
    b->AddCommand(u"Declare", u"notSeen", u"float", u"0");
    // From b the name "mine" resolves to nothing, so its text is parsed as a float. That fails
    // with a report, "notSeen" keeps its 0, and the run still counts as successful.
    b->AddCommand(u"SetParameter", u"notSeen", u"mine");
    Reports reports;
    EXPECT_TRUE(interpreter->RenderFragment(a));
    EXPECT_TRUE(interpreter->RenderFragment(b));
    EXPECT_FLOAT_EQ(b->Locals()[U(u"seen")]->AsFloat(), 2.5f);
    EXPECT_FLOAT_EQ(b->Locals()[U(u"notSeen")]->AsFloat(), 0.0f);
    EXPECT_TRUE(reports.Has("bad float")) << "a name that resolves to nothing is read as a literal";
    // The failed lookup must not have made a variable of that name in b.
    EXPECT_EQ(b->Locals()[U(u"mine")], nullptr);
}

TEST_F(ScriptVariablesTest, DeclareOnceConvertsByTypeAndAssignsByType)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"x", u"float", u"1");
    f->AddCommand(u"Declare", u"x", u"float", u"7");
    // An int3 is stored as eFloat3, so its values are read back through AsFloat3.
    f->AddCommand(u"Declare", u"v", u"int3", u"1,2,3");
    f->AddCommand(u"Declare", u"w", u"float3", u"4,5,6");
    f->AddCommand(u"SetParameter", u"w", u"7,8");
    f->AddCommand(u"Declare", u"s", u"string", u"hello");
    // The capitals are deliberate: the word for true is accepted in upper case too.
    f->AddCommand(u"Declare", u"b", u"bool", u"TRUE");
    // An unknown type name does not fail the run; the variable is made all the same, as eUntyped.
    f->AddCommand(u"Declare", u"u", u"mystery", u"1");
    EXPECT_TRUE(interpreter->RenderFragment(f));
    const Devices::AParameterSet& l = f->Locals();
    EXPECT_FLOAT_EQ(l[U(u"x")]->AsFloat(), 1.0f) << "a later Declare keeps the first value";
    EXPECT_EQ(l[U(u"v")]->Type(), AParameter::eFloat3);
    const vec3<float> v = l[U(u"v")]->AsFloat3();
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    const vec3<float> w = l[U(u"w")]->AsFloat3();
    EXPECT_FLOAT_EQ(w.x, 7.0f);
    EXPECT_FLOAT_EQ(w.y, 8.0f);
    EXPECT_FLOAT_EQ(w.z, 6.0f) << "two values change x and y only";
    EXPECT_EQ(Utf8(l[U(u"s")]->AsString()), "hello");
    EXPECT_TRUE(l[U(u"b")]->AsBool());
    EXPECT_EQ(l[U(u"u")]->Type(), AParameter::eUntyped);
}

// A declaration can fail in two ways here: without a name, and with a plain name while no fragment
// is current. The fragment is therefore popped between the two calls.
TEST_F(ScriptVariablesTest, DeclareRefusesANullName)
{
    interpreter->PushCurrentFragment(Script());
    interpreter->Declare(nullptr, U(u"float"), nullptr);
    EXPECT_TRUE(interpreter->LastError().IsSet());
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Variable name should not be NULL.");
    interpreter->PopCurrentFragment();
    // A local name without a current fragment has nowhere to live.
    interpreter->LastError().mErrorFlag = false;
    interpreter->Declare(U(u"orphan"), U(u"float"), nullptr);
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid variable name.");
}

// The commands give no value, yet each variable holds an object after the run, so Declare itself
// makes it. A "target" variable differs: it starts without a target.
TEST_F(ScriptVariablesTest, WorldsTraversalStateListsAndStateSettersAreMade)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"w", u"world");
    f->AddCommand(u"Declare", u"list", u"TraversalStateList");
    f->AddCommand(u"Declare", u"states", u"stateSetter");
    EXPECT_TRUE(interpreter->RenderFragment(f));
    EXPECT_NE(f->Locals()[U(u"w")]->AsWorld(), nullptr);
    ASSERT_NE(f->Locals()[U(u"list")]->AsCountedObject(), nullptr);
    EXPECT_EQ(f->Locals()[U(u"list")]->AsCountedObject()->ClassName(), U(u"TraversalStateList"));
    EXPECT_NE(f->Locals()[U(u"states")]->AsCountedObject(), nullptr);
}

// No run is needed here: the 32 x 16 target is put into the port by hand, and pushing the fragment
// is enough for the names to resolve.
TEST_F(ScriptVariablesTest, FragmentPortsAndAliases)
{
    ScriptFragment* f = Script();
    f->AddStdTargetParameters();
    Objects::AutoPtr<Devices::ATarget> target =
        new Devices::ATarget(device, 32, 16, Objects::EFORMAT_R8G8B8A8_UNORM);
    f->Input(U(u"final"))->AsTarget(target.Get());
    interpreter->PushCurrentFragment(f);
    EXPECT_EQ(interpreter->FindParam(U(u"@final")), f->Input(U(u"final")));
    EXPECT_EQ(interpreter->FindParam(U(u"@output")), f->Output(U(u"output")));
    EXPECT_EQ(interpreter->FindParam(U(u"final")), nullptr) << "without @ the name is a local variable";
    EXPECT_EQ(interpreter->FindParam(nullptr), nullptr);
    // The part before the dot is itself a port name, so the port is resolved first and the
    // property is then read from its target. An unknown property gives null.
    AParameter* width = interpreter->FindParam(U(u"@final.width"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->AsInt(), 32);
    const vec2<float> size = interpreter->FindParam(U(u"@final.size"))->AsFloat2();
    EXPECT_FLOAT_EQ(size.y, 16.0f);
    EXPECT_EQ(interpreter->FindParam(U(u"@final.nothing")), nullptr);
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptVariablesTest, PropertiesOfTargetsAndCameras)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"t", u"target");
    f->AddCommand(u"Declare", u"cam", u"camera");
    EXPECT_TRUE(interpreter->RenderFragment(f));
    interpreter->PushCurrentFragment(f);
    // Properties of an empty target variable still give numbers instead of a null parameter, so a
    // script can read them before a target is there.
    EXPECT_EQ(interpreter->FindParam(U(u"t.width"))->AsInt(), 512) << "a target variable without a target";
    EXPECT_EQ(interpreter->FindParam(U(u"t.format"))->AsInt(), 52);

    // The near plane is 1 and the far plane 100. The camera is given only its two matrices, so the
    // range has to be worked back from the projection, which is why it is compared with a
    // tolerance.
    const Objects::ADevMatrix projection =
        Objects::ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 100.0f, true);
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        new Devices::ARenderCamera(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({0, 0, 5})),
                                   new Objects::SharedMatrix(projection));
    f->Locals()[U(u"cam")]->AsCamera(camera.Get());
    const vec2<float> range = interpreter->FindParam(U(u"cam.Range"))->AsFloat2();
    EXPECT_NEAR(range.x, 1.0f, 1e-3);
    EXPECT_NEAR(range.y, 100.0f, 1e-2);
    EXPECT_TRUE(interpreter->FindParam(U(u"cam.PerspectiveFlag"))->AsBool());
    const float* view = interpreter->FindParam(U(u"cam.ViewMatrix"))->AsMatrix();
    // Element 14 is the z translation. The world matrix is the inverse of the view matrix, so 5 in
    // one becomes -5 in the other.
    EXPECT_FLOAT_EQ(view[14], 5.0f);
    const float* world = interpreter->FindParam(U(u"cam.WorldMatrix"))->AsMatrix();
    EXPECT_FLOAT_EQ(world[14], -5.0f);
    EXPECT_EQ(interpreter->FindParam(U(u"1.5")), nullptr) << "a number is never a property reference";
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptVariablesTest, TypedReaders)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"two", u"int", u"2");
    f->AddCommand(u"Declare", u"big", u"int", u"300");
    EXPECT_TRUE(interpreter->RenderFragment(f));
    interpreter->PushCurrentFragment(f);
    Reports reports;
    unsigned char c = 0;
    // 256 is the first value past the range; cut to eight bits it would become 0 without notice.
    // The same rule holds for variables: the 300 in "big" would turn into 44.
    EXPECT_FALSE(interpreter->GetUCharFromParameter(U(u"256"), c));
    EXPECT_TRUE(reports.Has("bad unsigned char"));
    EXPECT_FALSE(interpreter->GetUCharFromParameter(U(u"big"), c));
    EXPECT_FALSE(interpreter->GetUCharFromParameter(U(u"-1"), c));
    EXPECT_TRUE(interpreter->GetUCharFromParameter(U(u"255"), c));
    EXPECT_EQ(c, 255);
    vec3<float> v{0, 0, 0};
    // A single number is spread over the components, so even the last one becomes 2. The int3
    // reader below does not do this and refuses the same variable.
    EXPECT_TRUE(interpreter->GetFloat3FromParameter(U(u"two"), v));
    EXPECT_FLOAT_EQ(v.z, 2.0f);
    unsigned u = 0;
    EXPECT_FALSE(interpreter->GetUIntFromParameter(U(u"-3"), u));
    EXPECT_TRUE(reports.Has("bad unsigned int"));
    vec3<int> i{7, 7, 7};
    EXPECT_TRUE(interpreter->GetInt3FromParameter(U(u"1,2"), i));
    EXPECT_EQ(i.z, 7) << "the literal keeps the values it does not give";
    EXPECT_FALSE(interpreter->GetInt3FromParameter(U(u"two"), i)) << "an int is no int3";
    bool b = true;
    EXPECT_FALSE(interpreter->GetBoolFromParameter(nullptr, b));
    Objects::UString* s = nullptr;
    EXPECT_TRUE(interpreter->GetStringFromParameter(U(u"anything"), s));
    // This compares pointers, which works because U() gives the same UString for the same text. A
    // name without a variable is handed back as the string itself.
    EXPECT_EQ(s, U(u"anything"));
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptVariablesTest, StringArraysToStringsAreJoined)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"s", u"string");
    EXPECT_TRUE(interpreter->RenderFragment(f));
    interpreter->PushCurrentFragment(f);
    Objects::AutoPtr<AParameter> list = new AParameter(U(u"names"), AParameter::eStringArray);
    list->AsUStringArray({U(u"A"), U(u"B")});
    // GetParameterValue copies from the parameter into the variable named by the second argument;
    // SetParameter further down goes the other way.
    EXPECT_TRUE(interpreter->GetParameterValue(list.Get(), U(u"s")));
    EXPECT_EQ(Utf8(f->Locals()[U(u"s")]->AsString()), "A,B");
    Objects::AutoPtr<AParameter> number = new AParameter(U(u"n"), AParameter::eFloat);
    // A float is not turned into text for a string variable, and a name without a variable is
    // refused as well.
    EXPECT_FALSE(interpreter->GetParameterValue(number.Get(), U(u"s")));
    EXPECT_FALSE(interpreter->GetParameterValue(number.Get(), U(u"missing")));

    // A string fills a string array by splitting at commas.
    Objects::AutoPtr<AParameter> target = new AParameter(U(u"t"), AParameter::eStringArray);
    // "s" still holds the "A,B" joined above, so this step depends on the earlier one and splits
    // it back into two strings.
    EXPECT_TRUE(interpreter->SetParameter(target.Get(), U(u"s")));
    ASSERT_EQ(target->AsUStringArray().size(), 2u);
    EXPECT_EQ(target->AsUStringArray()[1], U(u"B"));
    interpreter->PopCurrentFragment();
}

// The text is split at the dot into a base and a property. "12.5" is refused because it is a
// number, and ".x" because nothing stands before the dot.
TEST_F(ScriptVariablesTest, ConvertDotName)
{
    Objects::UString *base = nullptr, *property = nullptr;
    EXPECT_TRUE(ScriptInterpreter::ConvertDotName(u"cam.Range", base, property));
    EXPECT_EQ(base, U(u"cam"));
    EXPECT_EQ(property, U(u"Range"));
    EXPECT_FALSE(ScriptInterpreter::ConvertDotName(u"12.5", base, property));
    EXPECT_FALSE(ScriptInterpreter::ConvertDotName(u".x", base, property));
}
} // namespace ScriptTests
