/*
 * Checks the depth sort of a list of traversal states, once through a script's Call command and
 * otherwise by calling Execute directly. The fixture builds a toolkit, recording device, draw
 * context and interpreter for each test; ListAt plants a list variable in a script fragment, and
 * Depths reads the resulting order back from the box centres. The depth axis comes from the
 * context's view matrix or from a camera operand, so the tests turn that matrix round and expect
 * the order to turn with it. The script must be the current fragment whenever its variables are
 * looked up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "renderers/effects/lists/SortRenderListByZ.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;

class SortRenderListByZTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        // The fixture holds raw pointers, so it takes a reference of its own to the device and the
        // context and gives both back in TearDown.
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    void TearDown() override
    {
        // Taken down in reverse order of building: the interpreter was made on the context and the
        // context on the device, and the toolkit was up before them.
        delete interpreter;
        context->ReleaseRef();
        device->ReleaseRef();
        GFXToolkit::Shutdown();
    }

    // A list variable "transparencyList" of states whose boxes are centred
    // at the given depths along z; answers the list.
    TraversalStateList* ListAt(ScriptFragment& script, const std::vector<double>& depths)
    {
        // The variable is declared and found while the script is current, so it belongs to that
        // script. The push is undone before returning, so a caller that needs the names again has
        // to push the script itself.
        interpreter->PushCurrentFragment(&script);
        interpreter->Declare(Objects::Intern(u"transparencyList"), Objects::Intern(u"TraversalStateList"),
                             nullptr);
        Devices::AParameter* variable = interpreter->FindParam(Objects::Intern(u"transparencyList"));
        interpreter->PopCurrentFragment();
        // A missing variable or an object of another type gives null here, which the tests assert
        // on before they use the list.
        auto* list = variable ? dynamic_cast<TraversalStateList*>(variable->AsCountedObject()) : nullptr;
        for (double z : depths)
        {
            TraversalState* s = TraversalState::NewTraversalState(
                static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
            // The box reaches 1 to either side, so its centre is (0, 0, z): a depth of 30 gives a
            // box from 29 to 31.
            s->CurrentBox(Objects::SBox3({-1, -1, z - 1}, {1, 1, z + 1}));
            if (list)
                list->Add(s);
            else
                s->Delete();
        }
        return list;
    }

    // The depths used are small whole numbers, which a float holds exactly, so the tests can
    // compare whole vectors with == and need no tolerance.
    static std::vector<double> Depths(const TraversalStateList& list)
    {
        std::vector<double> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list[i]->CurrentBox().Center().z);
        return out;
    }

    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    ScriptInterpreter* interpreter = nullptr;
};

TEST_F(SortRenderListByZTest, StartUpRegistersTheCallbackUnderItsOwnAndItsCalledName)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (const char16_t* name : {u"VE_SortRenderListByZ", u"SortRenderListByZ"})
    {
        std::unique_ptr<Objects::IClone> clone(factory->Create(Objects::Intern(name)));
        auto* callback = dynamic_cast<SortRenderListByZ*>(clone.get());
        ASSERT_NE(callback, nullptr);
        EXPECT_EQ(callback->Name(), Objects::Intern(u"VE_SortRenderListByZ"));
        // Ownership moves from the unique_ptr to the counted pointer. Without the release, both
        // would dispose of the same object.
        clone.release();
        Objects::AutoPtr<SortRenderListByZ> hold(callback);
    }
    GFXToolkit::Shutdown();
    EXPECT_FALSE(factory->Contains(Objects::Intern(u"SortRenderListByZ")));
    EXPECT_FALSE(factory->Contains(Objects::Intern(u"VE_SortRenderListByZ")));
    // TearDown shuts the toolkit down again after releasing the device, so the toolkit has to be
    // running once more when the test ends.
    ASSERT_TRUE(GFXToolkit::Initialize());
}

TEST_F(SortRenderListByZTest, AScriptCallSortsTheListFarToNearAlongTheView)
{
    struct Case
    {
        const char* name;
        float zAxis; // the view's z axis along world z
        std::vector<double> sorted;
    };
    for (const Case& c : {Case{"looking along +z", 1.0f, {30, 20, 10, -5}},
                          Case{"looking along -z", -1.0f, {-5, 10, 20, 30}}})
    {
        SCOPED_TRACE(c.name);
        // Negating x together with z is a half turn about y, not a mirror image. With -1 the state
        // at -5 lies at view depth 5 and the one at 30 at -30, so far to near reads -5, 10, 20,
        // 30.
        context->ViewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Scaling(c.zAxis, 1.0f, c.zAxis)));
        Objects::AutoPtr<ScriptFragment> script(new ScriptFragment());
        script->Name(Objects::Intern(u"SortScript"));
        script->FragmentType(ScriptFragment::kScriptFragmentType);
        script->AddCommand(u"Call", u"SortRenderListByZ", u"transparencyList");
        TraversalStateList* list = ListAt(*script, {10, 30, -5, 20});
        ASSERT_NE(list, nullptr);
        // Starts from a different sort type, so the eSortDepth found afterwards must have been set
        // by the call.
        list->SortType(eSortMaterial);
        ASSERT_TRUE(interpreter->RenderFragment(script.Get()));
        EXPECT_EQ(Depths(*list), c.sorted);
        EXPECT_EQ(list->SortType(), unsigned(eSortDepth));
    }
}

TEST_F(SortRenderListByZTest, ACameraOperandGivesTheDepthAxisAndKeepsTheOtherFlagBits)
{
    Objects::AutoPtr<ScriptFragment> script(new ScriptFragment());
    TraversalStateList* list = ListAt(*script, {10, 30, -5, 20});
    ASSERT_NE(list, nullptr);
    list->IsParallelSort(true);
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>();
    // The camera looks down -z: the nearest state is the one of largest z.
    camera->ViewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Scaling(-1.0f, 1.0f, -1.0f)));
    // Execute is called without RenderFragment here, so the script is made current by hand;
    // otherwise neither the list nor the camera name would be found.
    interpreter->PushCurrentFragment(script.Get());
    AParameter* variable = interpreter->AddNewParam(Objects::Intern(u"cam"), AParameter::eCamera, true);
    ASSERT_NE(variable, nullptr);
    variable->AsCamera(camera.Get());
    SortRenderListByZ callback;
    EXPECT_TRUE(callback.Execute(interpreter, Objects::Intern(u"transparencyList"), Objects::Intern(u"cam"), nullptr));
    EXPECT_EQ(Depths(*list), (std::vector<double>{-5, 10, 20, 30}));
    EXPECT_EQ(list->SortType(), unsigned(eSortDepth));
    EXPECT_TRUE(list->IsParallelSort());
    // A camera operand that names no variable fails the call; it does not fall back to the
    // context's view.
    EXPECT_FALSE(callback.Execute(interpreter, Objects::Intern(u"transparencyList"), Objects::Intern(u"noCamera"),
                                  nullptr));
    interpreter->PopCurrentFragment();
}

TEST_F(SortRenderListByZTest, WithoutAListVariableNothingIsSorted)
{
    SortRenderListByZ callback;
    // An unknown name, a null interpreter and a null name are all answered with false, so the
    // arguments must be checked before they are used.
    EXPECT_FALSE(callback.Execute(interpreter, Objects::Intern(u"noSuchList"), nullptr, nullptr));
    EXPECT_FALSE(callback.Execute(nullptr, Objects::Intern(u"noSuchList"), nullptr, nullptr));
    EXPECT_FALSE(callback.Execute(interpreter, nullptr, nullptr, nullptr));
}
} // namespace RendererTests
