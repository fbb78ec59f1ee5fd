/*
 * Exercises the fragment model with no real graphics device: running connected fragments, cloning
 * them, turning values, types, flags and formats to and from text, binding and clearing unordered
 * access views on a recording device, and walking resource records. AddOne counts its runs, which
 * lets a test tell a fresh evaluation from a value used again. Ownership is checked through
 * parents, connection counts and reference counts.
 */
#include <gtest/gtest.h>

#include "platform/devices/FormatConvertor.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/effects/ResourceFile.h"
#include "platform/devices/effects/ResourceFileIterator.h"
#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace DeviceTests
{
using namespace Vyx::Devices;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
// Writes its input "in" plus one into its output "out".
class AddOne : public AProcFragment
{
public:
    AddOne()
    {
        AutoPtr<InParameter> in = new InParameter(this, Intern(u"in"), AParameter::eFloat);
        Inputs().Add(in.Get());
        AutoPtr<OutParameter> out = new OutParameter(this, Intern(u"out"), AParameter::eFloat);
        Outputs().Add(out.Get());
    }
    // Copies by the implicit copy constructor, so the clone also starts with the run count of its
    // source.
    Vyx::Objects::IClone* Clone() override { return new AddOne(*this); }
    bool Run(void*) override
    {
        ++runs;
        Output(0)->AsFloat(EffectiveInput(0)->AsFloat() + 1.0f);
        return true;
    }
    int runs = 0;
};
} // namespace

TEST(FragmentModelTest, ConnectionsCarryValuesThroughAGraph)
{
    AutoPtr<FragmentGraph> graph = new FragmentGraph();
    AutoPtr<AddOne> first = new AddOne(), second = new AddOne();
    first->Input(0)->AsFloat(1.0f);
    graph->AddFragment(first.Get());
    graph->AddFragment(second.Get());
    // Connect takes the specific input and output types, while Input and Output give a more
    // general parameter, so GetInterface supplies the specific one.
    auto* in = static_cast<InParameter*>(second->Input(0)->GetInterface(InParameter::InterfaceID()));
    auto* out = static_cast<OutParameter*>(first->Output(0)->GetInterface(OutParameter::InterfaceID()));
    ASSERT_TRUE(FragmentGraph::Connect(out, in));
    EXPECT_EQ(out->ConnectionCount(), 1);
    // Once connected, the effective input is the upstream output object itself; no value has to be
    // copied across.
    EXPECT_EQ(second->EffectiveInput(0), out);
    EXPECT_TRUE(graph->Interpret(nullptr));
    // 1 goes into first, which gives 2, and second makes that 3.
    EXPECT_FLOAT_EQ(second->Output(0)->AsFloat(), 3.0f);

    // Evaluation runs the upstream fragment only while its output has no value, unless forced.
    EXPECT_TRUE(FragmentGraph::EvaluateParameter(in, nullptr, false));
    // Still the one run from Interpret above, because the output already has a value.
    EXPECT_EQ(first->runs, 1);
    EXPECT_TRUE(FragmentGraph::EvaluateParameter(in, nullptr, true));
    EXPECT_EQ(first->runs, 2);
    // Clearing the connection on the input side also takes it off the output's count. With nothing
    // upstream left to evaluate, even a forced evaluation reports false.
    in->Connection(nullptr);
    EXPECT_EQ(out->ConnectionCount(), 0);
    EXPECT_FALSE(FragmentGraph::EvaluateParameter(in, nullptr, true));
}

TEST(FragmentModelTest, CopiesKeepTheirClassesAndAliasesPointAtTheirOwnInputs)
{
    AutoPtr<AddOne> f = new AddOne();
    // An alias is an output that stands for one of the fragment's inputs instead of holding a
    // value of its own. Added after "out", it becomes output 1.
    AutoPtr<AliasParameter> alias = new AliasParameter(f.Get(), Intern(u"in"), f->Input(0));
    f->Outputs().Add(alias.Get());
    f->AddKeyword(Intern(u"k"));
    AutoPtr<AddOne> copy = static_cast<AddOne*>(f->Clone());
    // The cloned port must still be an InParameter and not have been reduced to its base class.
    EXPECT_NE(copy->Input(0)->GetInterface(InParameter::InterfaceID()), nullptr);
    // The copied alias has to resolve to the copy's input. Pointing at the input of f would tie
    // the copy to another fragment's value and lifetime.
    EXPECT_EQ(copy->EffectiveOutput(1), copy->Input(0));
    EXPECT_TRUE(copy->ContainsKeyword(Intern(u"k")));
    auto* owned =
        static_cast<AFragmentParameter*>(copy->Input(0)->GetInterface(AFragmentParameter::InterfaceID()));
    EXPECT_EQ(owned->Parent(), copy.Get());
}

TEST(FragmentModelTest, ValueTextsTypeNamesAndFlags)
{
    AutoPtr<AParameter> f4 = new AParameter(Intern(u"v"), AParameter::eFloat4);
    EXPECT_TRUE(AFragment::ConvertStringToParamValue(f4.Get(), "1,2.5,3,4"));
    EXPECT_EQ(AFragment::ParamValueToString(*f4), "1,2.5,3,4");
    // A float4 needs all four numbers; two are refused, not padded.
    EXPECT_FALSE(AFragment::ConvertStringToParamValue(f4.Get(), "1,2"));
    AutoPtr<AParameter> names = new AParameter(Intern(u"n"), AParameter::eStringArray);
    EXPECT_TRUE(AFragment::ConvertStringToParamValue(names.Get(), "A,B"));
    EXPECT_EQ(names->AsUStringArray().size(), 2u);
    AutoPtr<AParameter> target = new AParameter(Intern(u"t"), AParameter::eTarget);
    // A target is a resource and has no text form to read from.
    EXPECT_FALSE(AFragment::ConvertStringToParamValue(target.Get(), "x"));
    EXPECT_EQ(StringAToParamType("float4"), AParameter::eFloat4);
    EXPECT_EQ(StringAToParamType(ParamTypeToStringA(AParameter::eTarget)), AParameter::eTarget);
    // An unknown type name gives -1, so callers must test for it before using the result as a
    // type.
    EXPECT_EQ(StringAToParamType("nonsense"), -1);
    EXPECT_EQ(StringToFragType("ScriptFragment"), 16);
    // A fragment type may be given as a decimal number as well as by name.
    EXPECT_EQ(StringToFragType("17"), 17);
    EXPECT_EQ(AFragment::StringToParamFlags("Set|Changed"), AParameter::kFlagSetAndChanged);
    Vyx::Objects::StringBuilderA out;
    AFragment::AppendXMLEscaped(out, "a<\"&'>");
    EXPECT_STREQ(out.Text(), "a&lt;&quot;&amp;&apos;&gt;");
}

TEST(FragmentModelTest, FormatNames)
{
    // A name works with or without the EFORMAT_ prefix and in upper or lower case, and a decimal
    // number is taken as the enum value. A number that is no format, such as 999, and a null
    // pointer both give EFORMAT_UNKNOWN.
    EXPECT_EQ(AFormatConvertor::StringToFormat(u"R8G8B8A8_UNORM"), Vyx::Objects::EFORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(AFormatConvertor::StringToFormat(u"eformat_d32_float"), Vyx::Objects::EFORMAT_D32_FLOAT);
    EXPECT_EQ(AFormatConvertor::StringToFormat(u"52"), Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(AFormatConvertor::StringToFormat(u"999"), Vyx::Objects::EFORMAT_UNKNOWN);
    EXPECT_EQ(AFormatConvertor::StringToFormat(nullptr), Vyx::Objects::EFORMAT_UNKNOWN);
}

TEST(FragmentModelTest, UnorderedAccessBindingsAndClears)
{
    AutoPtr<RecordingDevice> device = new RecordingDevice();
    AutoPtr<AStructuredBuffer> buffer = new AStructuredBuffer(4, 24, nullptr, 0x110, 3, 4);
    Vyx::Objects::ARefCounted* uavs[1] = {buffer.Get()};
    EXPECT_TRUE(device->BindTargets(0, nullptr, nullptr, 1, uavs, nullptr));
    EXPECT_EQ(device->BoundUnorderedAccessViewCount(), 1);
    const int values[4] = {1, 2, 3, 4};
    EXPECT_TRUE(device->ClearUnorderedAccessView(buffer.Get(), values));
    int back[6];
    std::memcpy(back, buffer->Data(), sizeof(back));
    // The four values repeat through the 24 bytes, so the six ints are 1, 2, 3, 4, 1, 2. Elements
    // 4 and 5 show that the pattern starts over.
    EXPECT_EQ(back[4], 1);
    EXPECT_EQ(back[5], 2);
    // The device is reference counted like the buffer but is no resource to clear, so the call has
    // to refuse it by its actual class.
    EXPECT_FALSE(device->ClearUnorderedAccessView(device.Get(), values));
    device->BindTargets(0, nullptr, nullptr);
    EXPECT_EQ(device->BoundUnorderedAccessViewCount(), 0) << "a plain bind lets the resources go";
}

TEST(FragmentModelTest, ResourceIteratorsOwnTheirRecords)
{
    // Held by a raw pointer so that the test decides when the iterator goes and can look at the
    // record afterwards.
    auto* it = new ResourceFileIterator();
    Vyx::Objects::UString* files[2] = {Intern(u"a.vyxfx"), Intern(u"b.fx")};
    AutoPtr<AResourceFile> record = new AResourceFile(eResourceEffect, files, nullptr, 2, Intern(u"a"));
    EXPECT_TRUE(it->Add(record.Get()));
    // One reference is the test's own and one belongs to the iterator.
    EXPECT_EQ(record->RefCount(), 2);
    EXPECT_EQ(it->Next(), record.Get());
    // With a single record, the second call is already past the end and gives null until Reset
    // starts the walk again.
    EXPECT_EQ(it->Next(), nullptr);
    it->Reset();
    EXPECT_TRUE(it->MoveNext());
    EXPECT_EQ(record->DeviceName(1), nullptr);
    delete it;
    // Deleting the iterator gives back its reference, and the record lives on through the test's.
    EXPECT_EQ(record->RefCount(), 1);
}
} // namespace DeviceTests
