/*
 * Checks how stages in a tree come to hold one parameter object per name, so that a value set at
 * the root reaches the leaves without copying. Leaves are initialized first and the outermost
 * parent is then attached, since sharing works on the names declared by then; the tests compare
 * pointers, because equal values alone would not prove sharing. Further tests cover run results,
 * aborting, the text dump, building an agent list from names, and the mirror that copies
 * definitions and values between two separate sets.
 */
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/stages/base/AParameterMirror.h"
#include "pipeline/stages/base/APipelineStage.h"
#include "pipeline/stages/base/SeriesStage.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
namespace
{
// Stages are reference counted; the tests hold each in an AutoPtr.
template <class T, class... A> Objects::AutoPtr<T> Make(A&&... args)
{
    // A forwarding template cannot deduce a type from a bare braced list, which is why the callers
    // spell out their vector types.
    return Objects::AutoPtr<T>(new T(std::forward<A>(args)...));
}

struct SysScope
{
    SysScope() { Devices::Sys::Initialize(); }
    ~SysScope() { Devices::Sys::Shutdown(); }
};
} // namespace

TEST(Stage, NullDeviceMeansTheFirstRegisteredDeviceAndTheReferenceIsHeld)
{
    // Declared before the device, so it is destroyed after it and the shutdown comes once the
    // test's own reference is gone.
    SysScope sys;
    auto device = Objects::MakeShared<Devices::RecordingDevice>();
    const int before = device->RefCount();
    {
        auto stage = Make<LeafStage>(std::vector<const wchar*>{});
        ASSERT_FALSE(Devices::Sys::VirtualDevices().empty());
        // The stage was given no device, so it falls back to the front of the registered list,
        // which here is the device made above.
        EXPECT_EQ(stage->Device(), Devices::Sys::VirtualDevices().front());
        EXPECT_EQ(stage->Device(), device.Get());
        EXPECT_EQ(device->RefCount(), before + 1);
        // Two unlike, non-zero inputs, so a margin that merely passed its argument through would
        // be noticed.
        EXPECT_EQ(stage->MarginSize({17, -3}).x, 0);
        EXPECT_EQ(stage->MarginSize({17, -3}).y, 0);
        EXPECT_EQ(IStage::RequiredFeatureLevel(), 5);
    }
    EXPECT_EQ(device->RefCount(), before);
}

TEST(Stage, RunReturnsTheResultAndLeavesNoArgumentDirty)
{
    // Both results are tried because the flags have to be cleared after a failed run too.
    for (bool result : {true, false})
    {
        auto stage = Make<LeafStage>(std::vector<const wchar*>{u"A", u"B"}, std::vector<const wchar*>{u"P"});
        stage->Initialize(false);
        stage->result = result;
        stage->Arguments()[N(u"A")]->AsInt(3);
        stage->Arguments()[N(u"B")]->AsInt(4);
        stage->Properties()[N(u"P")]->AsInt(5);
        EXPECT_EQ(stage->Run(1.0, nullptr), result);
        EXPECT_TRUE(stage->dirtyDuringRun) << "the stage sees what changed during the run";
        EXPECT_TRUE(stage->lastRun);
        EXPECT_FALSE(stage->Arguments()[N(u"A")]->IsDirty());
        EXPECT_FALSE(stage->Arguments()[N(u"B")]->IsDirty());
        EXPECT_TRUE(stage->Properties()[N(u"P")]->IsDirty()) << "properties are not touched";
    }
}

TEST(Stage, AdoptionTakesOnlyDeclaredAndNotExcludedNames)
{
    auto stage = Make<LeafStage>(std::vector<const wchar*>{u"Camera", u"World"});
    stage->Initialize(false);
    // Remembered before anything is attached, to tell the stage's own object from the one offered
    // under the same name.
    AParameter* ownWorld = stage->Arguments()[N(u"World")];
    AParameterSet given;
    auto* camera = new AParameter(N(u"Camera"), AParameter::eInt);
    auto* world = new AParameter(N(u"World"), AParameter::eInt);
    auto* other = new AParameter(N(u"Other"), AParameter::eInt);
    given.Add(camera);
    given.Add(world);
    given.Add(other);

    Objects::ListOfPUStrings exclusions;
    exclusions.Add(N(u"World"));
    // Of the three names offered, Camera is declared and replaced, World is declared but excluded,
    // and Other is not declared and so ignored.
    stage->AttachParameters(true, &given, &exclusions);
    EXPECT_EQ(stage->Arguments()[N(u"Camera")], camera);
    EXPECT_EQ(stage->Arguments()[N(u"World")], ownWorld) << "an excluded name keeps the own object";
    EXPECT_FALSE(stage->Arguments().Contains(N(u"Other"))) << "an undeclared name is not taken";

    Objects::ListOfPUStrings empty;
    stage->AttachParameters(true, &given, &empty);
    EXPECT_EQ(stage->Arguments()[N(u"World")], world) << "an empty exclusion list excludes nothing";
    // Adoption swaps the object under an existing name, so the count stays at 2.
    EXPECT_EQ(stage->Arguments().Count(), 2);
    // Written through the offered object and read back through the stage, which works only because
    // both are the same object.
    camera->AsInt(9);
    EXPECT_EQ(stage->Arguments()[N(u"Camera")]->AsInt(), 9);
}

TEST(ParentStage, ChildrenShareOneObjectPerNameAndTheParentLoansIt)
{
    auto first = Make<LeafStage>(std::vector<const wchar*>{u"Camera", u"World"});
    auto second = Make<LeafStage>(std::vector<const wchar*>{u"Camera", u"Extra"});
    first->Initialize(false);
    second->Initialize(false);
    auto parent = Make<TestParent>(std::vector<IStage*>{first.Get(), second.Get()});
    parent->Initialize(true);

    AParameter* camera = first->Arguments()[N(u"Camera")];
    EXPECT_EQ(second->Arguments()[N(u"Camera")], camera);
    Devices::ASharedParameterSet& args = parent->Arguments();
    // The leaves declare four arguments between them, but Camera occurs in both and counts once:
    // Camera, World and Extra.
    ASSERT_EQ(args.Count(), 3);
    EXPECT_EQ(args[N(u"Camera")], camera);
    EXPECT_EQ(args[N(u"World")], first->Arguments()[N(u"World")]);
    EXPECT_EQ(args[N(u"Extra")], second->Arguments()[N(u"Extra")]);
    // The parent declares no arguments of its own here, so each of its entries is a loan from a
    // child.
    for (int i = 0; i < args.Count(); ++i)
        EXPECT_TRUE(args.IsShared(i));
    // Passes when the parent has no such property as well as when it has one of its own; only
    // holding the first child's object would fail.
    EXPECT_FALSE(parent->Properties().Contains(N(u"Stage Name")) &&
                 parent->Properties()[N(u"Stage Name")] == first->Properties()[N(u"Stage Name")])
        << "Stage Name is never shared";
    EXPECT_NE(first->Properties()[N(u"Stage Name")], second->Properties()[N(u"Stage Name")]);

    args[N(u"Camera")]->AsInt(7);
    EXPECT_EQ(first->Arguments()[N(u"Camera")]->AsInt(), 7);
    EXPECT_EQ(second->Arguments()[N(u"Camera")]->AsInt(), 7);

    // A second attachment drops the earlier loans first.
    parent->Attach(nullptr, nullptr, nullptr, nullptr);
    // Still 3 and not 6, so attaching again does not pile up entries, and the children still share
    // one Camera.
    EXPECT_EQ(parent->Arguments().Count(), 3);
    EXPECT_EQ(second->Arguments()[N(u"Camera")], first->Arguments()[N(u"Camera")]);
}

TEST(ParentStage, ExcludedNamesStayApartAndNestedTreesShareWithTheRoot)
{
    auto a = Make<LeafStage>(std::vector<const wchar*>{u"Camera", u"List"});
    auto b = Make<LeafStage>(std::vector<const wchar*>{u"Camera", u"List"});
    auto c = Make<LeafStage>(std::vector<const wchar*>{u"Camera"});
    a->Initialize(false);
    b->Initialize(false);
    c->Initialize(false);
    auto inner = Make<TestParent>(std::vector<IStage*>{a.Get(), b.Get()});
    // Set before the root is attached, because the exclusions are asked for while attaching.
    inner->keepFor = b.Get();
    inner->kept = {u"List"};
    // Not attached on its own: the root's attachment passes down through it and joins the whole
    // tree at once.
    inner->Initialize(false);
    auto root = Make<TestParent>(std::vector<IStage*>{inner.Get(), c.Get()});
    root->Initialize(true);

    // The List of b is held back and stays apart, while that of a is lent upwards through the
    // inner parent to the root.
    EXPECT_NE(a->Arguments()[N(u"List")], b->Arguments()[N(u"List")]);
    EXPECT_EQ(root->Arguments()[N(u"List")], a->Arguments()[N(u"List")]);
    AParameter* camera = root->Arguments()[N(u"Camera")];
    ASSERT_NE(camera, nullptr);
    camera->AsInt(11);
    for (LeafStage* leaf : {a.Get(), b.Get(), c.Get()})
        EXPECT_EQ(leaf->Arguments()[N(u"Camera")], camera) << "one object from the root down";
}

TEST(ParentStage, WithoutChildrenNothingIsLoanedAndParentOwnParametersAreShared)
{
    auto lone = Make<TestParent>(std::vector<IStage*>{}, std::vector<const wchar*>{u"Own"});
    lone->Initialize(true);
    ASSERT_EQ(lone->Arguments().Count(), 1);
    // The parent's own parameter is not a loan when no child supplied it.
    EXPECT_FALSE(lone->Arguments().IsShared(0));

    auto leaf = Make<LeafStage>(std::vector<const wchar*>{u"Own"});
    leaf->Initialize(false);
    auto parent = Make<TestParent>(std::vector<IStage*>{leaf.Get()}, std::vector<const wchar*>{u"Own"});
    parent->Initialize(true);
    // When parent and child declare the same name, they end up with one object, and the parent
    // lists it once.
    EXPECT_EQ(leaf->Arguments()[N(u"Own")], parent->Arguments()[N(u"Own")]);
    EXPECT_EQ(parent->Arguments().Count(), 1);
}

TEST(ParentStage, AbortReachesEveryChildAndIsAskedOfEveryChild)
{
    auto a = Make<LeafStage>(std::vector<const wchar*>{});
    auto b = Make<LeafStage>(std::vector<const wchar*>{});
    auto parent = Make<TestParent>(std::vector<IStage*>{a.Get(), b.Get()});
    // No attachment is needed, since aborting goes through the list of children and not through
    // parameters.
    parent->Initialize(false);
    EXPECT_FALSE(parent->IsAborted());
    b->IsAborted(true);
    // One aborted child is enough for the parent to answer true, even though the other child is
    // not.
    EXPECT_TRUE(parent->GetIsAborted());
    parent->IsAborted(false);
    EXPECT_FALSE(b->IsAborted());
    parent->IsAborted(true);
    EXPECT_TRUE(a->IsAborted());
    EXPECT_TRUE(b->IsAborted());
}

TEST(SeriesStage, RunsUntilTheFirstFalseAndAnEmptySeriesSucceeds)
{
    auto series = Make<SeriesStage>();
    series->Initialize(true);
    EXPECT_TRUE(series->Run(0.0, nullptr));
    EXPECT_STREQ(Narrow(series->GetStageName()).c_str(), "SeriesStage");

    auto a = Make<LeafStage>(std::vector<const wchar*>{u"Camera"});
    auto b = Make<LeafStage>(std::vector<const wchar*>{u"Camera"});
    auto c = Make<LeafStage>(std::vector<const wchar*>{u"Camera"});
    for (LeafStage* s : {a.Get(), b.Get(), c.Get()})
    {
        s->Initialize(false);
        series->Add(s);
    }
    // With the middle stage failing, a runs once, b runs once and c not at all.
    b->result = false;
    // Called directly instead of through Run, so that the run flag can be given as false and
    // followed into the stages.
    EXPECT_FALSE(series->RunInternal(2.0, nullptr, false));
    EXPECT_EQ(a->runs, 1);
    EXPECT_FALSE(a->lastRun) << "the run flag is passed on unchanged";
    EXPECT_EQ(b->runs, 1);
    EXPECT_EQ(c->runs, 0);

    // Added stages take no part in sharing: they are not children.
    series->Attach(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(a->Arguments()[N(u"Camera")], b->Arguments()[N(u"Camera")]);

    EXPECT_FALSE(series->GetIsAborted());
    // c is the stage that never ran, so the series asks its stages regardless of how far the last
    // run got.
    c->IsAborted(true);
    EXPECT_TRUE(series->GetIsAborted()) << "series stages count, even with an empty child list";
    series->IsAborted(false);
    EXPECT_FALSE(c->IsAborted());
}

TEST(StageDump, WritesNamesIndentedToTheDebugSinkAndCutsLongLines)
{
    auto leaf = Make<LeafStage>(std::vector<const wchar*>{u"Camera"}, std::vector<const wchar*>{u"Out"});
    leaf->Initialize(false);
    auto parent = Make<TestParent>(std::vector<IStage*>{leaf.Get()});
    parent->Initialize(true);
    {
        DebugCapture capture;
        parent->Dump(false, 0);
        // The stage name shows only in the heading and not among the properties. Out belongs to
        // the leaf but is listed under the parent as well, because the parent holds it on loan.
        EXPECT_EQ(Narrow(capture.Joined()), "Stage TestParent:\n"
                                            "  Arguments:\n"
                                            "    Camera\n"
                                            "  Properties:\n"
                                            "    List of Stages\n"
                                            "    Out\n"
                                            "  Child Stages:\n"
                                            "    Stage LeafStage:\n"
                                            "      Arguments:\n"
                                            "        Camera\n"
                                            "      Properties:\n"
                                            "        Out\n");
    }
    {
        // The null name means that no Stage Name property is declared, so the dump has to use its
        // placeholder.
        auto unnamed = Make<LeafStage>(std::vector<const wchar*>{}, std::vector<const wchar*>{}, nullptr);
        unnamed->Initialize(false);
        DebugCapture capture;
        unnamed->Dump(true, 0);
        ASSERT_FALSE(capture.lines.empty());
        EXPECT_EQ(Narrow(capture.lines[0]), "Stage (unnamed):\n");
        EXPECT_EQ(unnamed->GetStageName(), nullptr);
    }
    {
        // A host-given name far longer than a dump line.
        std::u16string longName(3000, u'x');
        // The leaf keeps the bare pointer, so the string has to outlive Initialize.
        auto named = Make<LeafStage>(std::vector<const wchar*>{longName.c_str()});
        named->Initialize(false);
        DebugCapture capture;
        named->Dump(false, 2);
        // The heading, the Arguments line, the long name and the Properties line. The name is
        // therefore at index 2.
        ASSERT_EQ(capture.lines.size(), 4u);
        const std::u16string& cut = capture.lines[2];
        // The indent and the line end count towards this limit, so a deeper stage has less room
        // for its names.
        EXPECT_EQ(cut.size(), size_t(IStage::kDumpLineCapacity - 1));
        // In the nested dump above, the child stage sits four spaces in and its names four
        // further. At depth 2 that makes 2 * 4 + 4 = 12.
        EXPECT_EQ(cut.substr(0, 12), std::u16string(12, u' '));
        EXPECT_EQ(cut.back(), u'\n') << "a cut line still ends its line";
    }
}

// A pipeline stage that composes from a given list and finds agents.
class ComposingStage : public APipelineStage
{
public:
    int CurObjectCount() override { return 1; }
    bool RunInternal(double, void*, bool) override { return true; }
    bool Initialize(bool) override { return true; }
    // This and the two methods below pass straight through to the base class, so composing and
    // finding can be tested without running the stage.
    void Compose(const std::vector<Objects::UString*>& names) { ComposeAgentPipeline(names); }
    ListOfAgents* List() { return Agents(); }
    AAgent* Find(Objects::UString* name) { return FindAgent(name); }
};

TEST(PipelineStage, ComposesKnownAgentsInOrderAndFindsThem)
{
    // Composing turns names into agents, so the agents have to be registered first.
    PipelineTests::RegisterStandardAgents();
    auto stage = Make<ComposingStage>();
    // Before anything is composed there is no list at all, and a search answers null instead of
    // failing.
    EXPECT_EQ(stage->List(), nullptr);
    EXPECT_EQ(stage->Find(N(u"LODAgent")), nullptr);
    // The unknown name in the middle is skipped without leaving a gap, so the draw agent moves up
    // to index 1.
    stage->Compose({N(u"FrustumAgent"), N(u"NoSuchAgentClass"), N(u"DrawAgent")});
    ListOfAgents* list = stage->List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_NE(dynamic_cast<FrustumAgent*>(list->GetAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<DrawAgent*>(list->GetAt(1)), nullptr);
    EXPECT_EQ(stage->Find(FrustumAgent::InterfaceID()), list->GetAt(0));
    EXPECT_EQ(stage->Find(N(u"LODAgent")), nullptr) << "no agent answers";
    EXPECT_FALSE(stage->Pipeline()->MultiThreaded());
    EXPECT_TRUE(stage->Pipeline()->EnableOccurrencePath());
}

TEST(ParameterMirror, CopiesMissingPublicDefinitionsAndPassesTheAgentListOnce)
{
    AParameterMirror mirror;
    AParameterSet source, target;
    auto* a = new AParameter(N(u"A"), AParameter::eInt);
    a->AsInt(4);
    auto* hidden = new AParameter(N(u"Hidden"), AParameter::eInt);
    hidden->IsPublic(false);
    auto* name = new AParameter(StageNames::StageName(), AParameter::eString);
    name->AsString(u"Source");
    auto* agents = new AParameter(StageNames::ListOfAgentStrings(), AParameter::eStringArray);
    agents->AsUStringArray({N(u"DrawAgent")});
    for (AParameter* p : {a, hidden, name, agents})
        source.Add(p);

    mirror.MirrorParameterDefinitions(target, source);
    // Four parameters go in and two come out, A and the list of agent strings. The hidden one is
    // not public, and the stage name belongs to its own stage.
    ASSERT_EQ(target.Count(), 2);
    ASSERT_NE(target[N(u"A")], nullptr);
    EXPECT_NE(target[N(u"A")], a) << "a copy, not the object";
    EXPECT_EQ(target[N(u"A")]->AsInt(), 4);
    // The source was set just before and is dirty, but the copy starts out clean.
    EXPECT_FALSE(target[N(u"A")]->IsDirty());
    EXPECT_FALSE(target.Contains(N(u"Hidden")));
    EXPECT_FALSE(target.Contains(StageNames::StageName()));

    // The target gets a name of its own, so that passing values has something it could wrongly
    // overwrite.
    auto* targetName = new AParameter(StageNames::StageName(), AParameter::eString);
    targetName->AsString(u"Target");
    target.Add(targetName);
    // Emptied by hand here and again below, so that each later check shows whether the list was
    // really passed.
    target[StageNames::ListOfAgentStrings()]->AsUStringArray({});
    a->AsInt(6);
    agents->AsUStringArray({N(u"FrustumAgent"), N(u"DrawAgent")});
    mirror.PassThroughParameterValues(source, target, true);
    EXPECT_EQ(target[N(u"A")]->AsInt(), 6);
    EXPECT_EQ(Narrow(targetName->AsString()), "Target");
    EXPECT_EQ(target[StageNames::ListOfAgentStrings()]->AsUStringArray().size(), 2u);
    // Passing the list clears the source's dirty flag, and that flag is what decides whether the
    // next call passes it again.
    EXPECT_FALSE(agents->IsDirty());
    // The source list has not been set since the last call, so this empty list has to survive the
    // next one.
    target[StageNames::ListOfAgentStrings()]->AsUStringArray({});
    mirror.PassThroughParameterValues(source, target, true);
    EXPECT_TRUE(target[StageNames::ListOfAgentStrings()]->AsUStringArray().empty())
        << "an unchanged list is not passed again";
    agents->AsUStringArray({N(u"DrawAgent")});
    // With the last argument false the list is held back although it changed, and its dirty flag
    // stays set.
    mirror.PassThroughParameterValues(source, target, false);
    EXPECT_TRUE(target[StageNames::ListOfAgentStrings()]->AsUStringArray().empty());
    EXPECT_TRUE(agents->IsDirty());
}
} // namespace StageTests

namespace StageTests
{
TEST(Stage, DisposeResourceDropsHeldObjectsOfOwnParametersOnly)
{
    auto leaf = Objects::AutoPtr<LeafStage>(new LeafStage({u"Own"}));
    leaf->Initialize(false);
    auto parent = Objects::AutoPtr<TestParent>(new TestParent({leaf.Get()}, {u"Mine"}));
    parent->Initialize(true);
    auto held = Objects::MakeShared<Devices::RecordingDevice>();
    // The baseline for the counts below: the two parameters raise it by 2, disposing the parent
    // takes off one, and disposing the leaf takes off the other.
    const int before = held->RefCount();
    parent->Arguments()[N(u"Mine")]->AsCountedObject(held.Get());
    leaf->Arguments()[N(u"Own")]->AsCountedObject(held.Get());
    EXPECT_EQ(held->RefCount(), before + 2);
    // The parent lists both Mine and Own, but Own is on loan from the leaf. Only Mine is emptied,
    // and the leaf's parameter keeps its object until the leaf itself is disposed.
    parent->DisposeResource();
    EXPECT_EQ(parent->Arguments()[N(u"Mine")]->AsCountedObject(), nullptr);
    EXPECT_EQ(leaf->Arguments()[N(u"Own")]->AsCountedObject(), held.Get())
        << "a loan is not the parent's to drop";
    leaf->DisposeResource();
    EXPECT_EQ(held->RefCount(), before);
}
} // namespace StageTests
