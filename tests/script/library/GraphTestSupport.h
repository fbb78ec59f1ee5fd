#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
using Devices::AFragment;
using Devices::FragmentGraph;
using Devices::InParameter;
using Devices::OutParameter;
using Utilities::GraphBuildState;
using Helper = Utilities::ScriptFragmentHelper;

// Short forms of the parameter types that keep the port tables below readable. They are ints
// because StandInPort and the parameter constructors take the type as one.
constexpr int kTarget = AParameter::eTarget;
constexpr int kBool = AParameter::eBool;
constexpr int kInt = AParameter::eInt;
constexpr int kFloat = AParameter::eFloat;
constexpr int kFloat2 = AParameter::eFloat2;
constexpr int kFloat3 = AParameter::eFloat3;
constexpr int kFloat4 = AParameter::eFloat4;
constexpr int kString = AParameter::eString;

// One row of a port table. The name stays a plain literal here and becomes a UString only when the
// port is made.
struct StandInPort
{
    const wchar* name;
    int type;
};

// A stand-in for a fragment of the fragment library: a name and exactly the
// ports a test gives it.
class StandIn : public AFragment
{
public:
    // Ports are added in the order of the lists, so the first output given is output 0, the one
    // OutOf(f, 0) returns.
    StandIn(const wchar* name, std::initializer_list<StandInPort> inputs, std::initializer_list<StandInPort> outputs,
            int featureLevel = 30)
    {
        Name(U(name));
        FeatureLevel(featureLevel);
        for (const StandInPort& p : inputs)
        {
            // The AutoPtr holds the port only until the end of the loop body; from Add onwards the
            // fragment's own set keeps it.
            Objects::AutoPtr<InParameter> in = new InParameter(this, U(p.name), p.type);
            Inputs().Add(in.Get());
        }
        for (const StandInPort& p : outputs)
        {
            Objects::AutoPtr<OutParameter> out = new OutParameter(this, U(p.name), p.type);
            Outputs().Add(out.Get());
        }
    }
    // Goes through the implicit copy constructor, so a clone is again a StandIn, and AFragment's
    // copying decides what it takes over.
    Objects::IClone* Clone() override { return new StandIn(*this); }
};

// The stand-ins of every fragment the graph builders name, with the ports
// they set and connect (each chained pass has the output "output" first and
// an input "final"); "VE_ClearFragment" and "VE_Draw3DFragment" are the
// library's own.
inline std::vector<StandIn*> MakeStandIns()
{
    // Makes a pass that can be chained: "final" and "output" go in first and the extra ports after
    // them, so "output" is output 0 whatever the table adds. VE_SimpleRender, for example, gets
    // the outputs "output", "outnormal" and "outdepth", in that order.
    auto pass = [](const wchar* name, std::initializer_list<StandInPort> inputs,
                   std::initializer_list<StandInPort> outputs = {})
    {
        auto* s = new StandIn(name, {{u"final", kTarget}}, {{u"output", kTarget}});
        for (const StandInPort& p : inputs)
        {
            Objects::AutoPtr<InParameter> in = new InParameter(s, U(p.name), p.type);
            s->Inputs().Add(in.Get());
        }
        for (const StandInPort& p : outputs)
        {
            Objects::AutoPtr<OutParameter> out = new OutParameter(s, U(p.name), p.type);
            s->Outputs().Add(out.Get());
        }
        return s;
    };
    // Shared by the six fragments from VE_SimpleRender to VE_LinkedListOITFragment, which
    // therefore differ only in name. An initializer_list does not own its elements; they live as
    // long as these named variables, so the lists must not be returned or stored.
    const std::initializer_list<StandInPort> beautyInputs = {
        {u"renderDepthTarget", kBool}, {u"renderNormalTarget", kBool}, {u"depthstencil", kTarget}};
    const std::initializer_list<StandInPort> beautyOutputs = {{u"outnormal", kTarget}, {u"outdepth", kTarget}};
    // The two fragments with these inputs are built with StandIn directly rather than with pass,
    // so they have neither "final" nor "output", and their output 0 is "outnormal".
    const std::initializer_list<StandInPort> passOfNormals = {
        {u"onlyDepth", kBool}, {u"FrontFaces", kBool}, {u"cullMode", kString}, {u"Enabled", kBool}};
    // Each call makes new objects and returns them as raw pointers; SetUpTestSuite passes them to
    // the class factory. A builder that sets or connects another port needs that port added to the
    // fragment's row here.
    return {
        pass(u"VE_BackgroundGradientGraph",
             {{u"gradientColorTop", kFloat4},
              {u"gradientColorMiddle", kFloat4},
              {u"gradientColorBottom", kFloat4},
              {u"gradientMiddleTopPosition", kFloat},
              {u"gradientMiddlePosition", kFloat},
              {u"gradientMiddleBottomPosition", kFloat}}),
        pass(u"VE_BackgroundImageGraph", {}),
        pass(u"VE_PhysicalSkyGraph", {}),
        pass(u"VE_SimpleRender", beautyInputs, beautyOutputs),
        pass(u"VE_BiasAndZBufferOnlyRender", beautyInputs, beautyOutputs),
        pass(u"VE_DepthPeelingFragment", beautyInputs, beautyOutputs),
        pass(u"VE_WeightedAverageFragment", beautyInputs, beautyOutputs),
        pass(u"VE_WeightedProductFragment", beautyInputs, beautyOutputs),
        pass(u"VE_LinkedListOITFragment", beautyInputs, beautyOutputs),
        pass(u"VE_SSAOFragment",
             {{u"frontFaceNormal", kTarget}, {u"frontFaceDepth", kTarget}, {u"backFaceDepth", kTarget},
              {u"NDCDepth", kBool}},
             {{u"TileMargin", kFloat2}}),
        pass(u"VE_ScreenSpaceAmbientOcclusion", {}, {{u"TileMargin", kFloat2}}),
        pass(u"VE_ScalableAmbientObscurance",
             {{u"depthstencil", kTarget}, {u"sceneBuffer", kTarget}, {u"isCameraSpaceDepth", kBool}},
             {{u"TileMargin", kFloat2}}),
        new StandIn(u"VE_NormalDepth32", passOfNormals, {{u"outnormal", kTarget}, {u"outdepth", kTarget}}),
        new StandIn(u"VE_ReconstructNormalFromDepth", passOfNormals,
                    {{u"outnormal", kTarget}, {u"outdepth", kTarget}}),
        pass(u"NPR_FXAA_Graph", {{u"scene", kTarget}}),
        pass(u"VE_SubpixelMorphologicalAntialiasing", {{u"input", kTarget}}),
        pass(u"VE_Bloom", {{u"input", kTarget}}),
        pass(u"VE_DownsamplePass", {{u"Source", kTarget}}),
        pass(u"VE_GaussianBlurPass", {{u"input", kTarget}}),
        pass(u"VE_DOFCOC", {}),
        pass(u"VE_DOFBlendSimple",
             {{u"source", kTarget}, {u"blurTexture", kTarget}, {u"circleOfConfusionTexture", kTarget}}),
        pass(u"NPR_MeanShiftPass", {{u"input", kTarget}}),
        pass(u"NPR_BlurPostPass", {{u"input", kTarget}, {u"blurWidth", kFloat}}),
        pass(u"NPR_InkCelShadePass", {{u"scene", kTarget}}),
        pass(u"NPR_RGBtoHSVPass", {{u"scene", kTarget}}),
        pass(u"NPR_PosterizeHSVPostPass", {{u"scene", kTarget}}),
        pass(u"NPR_HSVtoRGBPass", {{u"scene", kTarget}}),
        pass(u"NPR_EdgeDarkeningPass", {{u"objid", kTarget}, {u"input", kTarget}}),
        pass(u"NPR_WashPass", {{u"objid", kTarget}, {u"input", kTarget}}),
        pass(u"NPR_PigmentationPass", {{u"objid", kTarget}, {u"input", kTarget}}),
        pass(u"NPR_ContrastEnhance", {{u"scene", kTarget}}),
        pass(u"NPR_MonochromePostPass", {{u"scene", kTarget}, {u"useGrayscale", kBool}, {u"useContrast", kBool}}),
        new StandIn(u"NPR_NormalDepthIDPass", {},
                    {{u"output", kTarget}, {u"outid", kTarget}, {u"outperspdepth", kTarget}, {u"outnorm", kTarget}}),
        pass(u"NPR_SilhouetteOnlyPostPass", {{u"objid", kTarget}}, {{u"outsiledge", kTarget}}),
        pass(u"NPR_NormalDepthChangesPass", {{u"depth", kTarget}, {u"normals", kTarget}},
             {{u"depthoutput", kTarget}, {u"normaloutput", kTarget}}),
        pass(u"NPR_NormalDepthMaxFilterPass", {{u"depthGradients", kTarget}, {u"normalGradients", kTarget}}),
        pass(u"NPR_Dilation", {{u"scene", kTarget}, {u"dilateRadius", kFloat}, {u"dilateDark", kBool}}),
        pass(u"NPR_EdgeComposite",
             {{u"silhouette", kTarget}, {u"edge", kTarget}, {u"scene", kTarget}, {u"edgeCompMapColor", kFloat4}}),
        pass(u"NPR_PencilWigglePostPass",
             {{u"fill", kTarget},
              {u"edge", kTarget},
              {u"ignoreLines", kBool},
              {u"sceneAdd", kFloat3},
              {u"fillNoiseAmp", kFloat},
              {u"noiseScale", kFloat},
              {u"frayStrength", kFloat},
              {u"octaveLimit", kInt},
              {u"blendPaper", kBool}}),
        pass(u"NPR_StrokePass", {{u"input", kTarget}}),
        pass(u"NPR_GraphitePass", {{u"scene", kTarget}}),
        pass(u"NPR_ColorPencilPass", {{u"scene", kTarget}}),
        pass(u"NPR_ColorPencilGrayPass", {{u"scene", kTarget}}),
        pass(u"NPR_ColorPencilBlendPass", {{u"scene", kTarget}, {u"hue", kTarget}, {u"shade", kTarget}}),
        pass(u"NPR_ModifyHSVPass", {{u"scene", kTarget}}),
    };
}

// The library started with every stand-in registered in the class factory,
// and the reports of a test collected.
class GraphTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Graphics::GFXToolkit::Initialize();
        for (StandIn* s : MakeStandIns())
        {
            Objects::ObjModel::Factory()->AddObject(s->Name(), s);
            StandInNames().push_back(s->Name());
        }
    }
    static void TearDownTestSuite()
    {
        for (Objects::UString* name : StandInNames())
            Objects::ObjModel::Factory()->RemoveObject(name);
        // The list is static and outlives the suite. If it were not emptied, the next suite on
        // this fixture would add its names to the old ones and remove them twice.
        StandInNames().clear();
        Graphics::GFXToolkit::Shutdown();
    }
    static std::vector<Objects::UString*>& StandInNames()
    {
        // A static inside the function is made at first use and needs no definition in a source
        // file, which suits a header.
        static std::vector<Objects::UString*> names;
        return names;
    }

    // Puts a fragment in place of a registered one (null: none) until the test ends.
    void Replace(const wchar* name, StandIn* replacement)
    {
        Objects::ClassFactory* factory = Objects::ObjModel::Factory();
        // The name must be registered, as the result of Find is used at once. The original is held
        // before RemoveObject, because the factory's reference may be the last one.
        Objects::AutoPtr<AFragment> original = dynamic_cast<AFragment*>(factory->Find(U(name))->prototype);
        mReplaced.emplace_back(U(name), original);
        factory->RemoveObject(U(name));
        // With a null replacement the name stays unregistered, which lets a test see what a
        // builder does when a fragment cannot be had.
        if (replacement)
            factory->AddObject(U(name), replacement);
    }
    // A derived fixture with its own TearDown has to call this one, or its replacements stay in
    // the factory for the tests that follow.
    void TearDown() override
    {
        Objects::ClassFactory* factory = Objects::ObjModel::Factory();
        // Goes backwards so that a name replaced twice gets its first fragment back. If A gave way
        // to B and B to C, the list holds A and then B; putting back B and then A leaves A
        // registered.
        for (auto it = mReplaced.rbegin(); it != mReplaced.rend(); ++it)
        {
            factory->RemoveObject(it->first);
            factory->AddObject(it->first, it->second.Get());
        }
        // Matches the AddRef in Keep. The list is not emptied, since each test gets a new fixture
        // object.
        for (AFragment* f : mResults)
            f->ReleaseRef();
    }
    // Holds a builder's result until the test ends.
    AFragment* Keep(AFragment* f)
    {
        // Null is passed through without being stored, so a test can wrap the builder call in Keep
        // and still check the result for null.
        if (f)
        {
            f->AddRef();
            mResults.push_back(f);
        }
        return f;
    }

    Reports reports;
    // The name and former fragment for each Replace, in the order of the calls. The AutoPtr keeps
    // the fragment alive while it is out of the factory.
    std::vector<std::pair<Objects::UString*, Objects::AutoPtr<AFragment>>> mReplaced;
    std::vector<AFragment*> mResults;
};

// Ports and the places fragments have in graphs.
inline InParameter* InOf(AFragment* f, const wchar* name)
{
    return Helper::SetInParameter(f, name, false);
}
inline OutParameter* OutOf(AFragment* f, const wchar* name)
{
    // Null stands for a missing fragment, an unknown port or a port that is no OutParameter.
    // Output returns the base type, so GetInterface does the type check and the cast only names
    // the type it was asked for.
    AParameter* p = f ? f->Output(U(name)) : nullptr;
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}
inline OutParameter* OutOf(AFragment* f, int index)
{
    // Indexes start at 0, and one past the last output gives null instead of reaching outside the
    // set.
    AParameter* p = f && index < f->OutputCount() ? f->Output(index) : nullptr;
    return p ? static_cast<OutParameter*>(p->GetInterface(OutParameter::InterfaceID())) : nullptr;
}
// The fragment whose output feeds the input (null when unconnected).
inline AFragment* Feeder(AFragment* f, const wchar* input)
{
    // Follows the connection backwards, from the input to the output it is connected to and on to
    // the fragment that owns that output.
    InParameter* in = InOf(f, input);
    return in && in->Connection() ? in->Connection()->Parent() : nullptr;
}
inline FragmentGraph* AsGraph(AFragment* f)
{
    // Gives null for a fragment that is no graph; FindAll uses this to tell where it can go
    // deeper.
    return f ? static_cast<FragmentGraph*>(f->GetInterface(FragmentGraph::InterfaceID())) : nullptr;
}
// The fragments named `name` inside a graph, nested graphs included.
inline void FindAll(AFragment* root, const wchar* name, std::vector<AFragment*>& found)
{
    if (!root)
        return;
    // The root is tested before its children, so an outer match comes ahead of the inner ones.
    // Matches are appended, so the caller passes an empty vector.
    if (root->Name() == U(name))
        found.push_back(root);
    // A fragment that matched is still searched inside, so a graph holding others of its own name
    // yields them all.
    if (FragmentGraph* g = AsGraph(root))
        for (int i = 0; i < g->FragmentCount(); ++i)
            FindAll(g->Fragment(i), name, found);
}
inline AFragment* Find(AFragment* root, const wchar* name)
{
    std::vector<AFragment*> found;
    FindAll(root, name, found);
    // The first match in the order of FindAll, which is the root itself when it has the name.
    return found.empty() ? nullptr : found.front();
}
inline int Count(AFragment* root, const wchar* name)
{
    std::vector<AFragment*> found;
    FindAll(root, name, found);
    // The root counts too: a graph with the name that holds two more such fragments gives 3.
    return int(found.size());
}
// An input's value was written in place (flags 0x10000040).
inline bool Written(AParameter* p)
{
    // Compared with the whole mask because both bits have to be set. Flags of 0x40 alone leave
    // 0x40 after the AND, which is not zero but also not the mask, so the result is false.
    return p && (p->Flags() & AParameter::kFlagSetAndChanged) == AParameter::kFlagSetAndChanged;
}
} // namespace ScriptTests
