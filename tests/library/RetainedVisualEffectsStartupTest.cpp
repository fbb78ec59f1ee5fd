/*
 * Checks how the visual-effect prototypes share the class factory with prototypes that a host put
 * there before start-up. A name already taken is left to the host, and depending on which name it
 * is, start-up skips that one entry, the group behind it or the whole routine. Shut-down then
 * removes what start-up added and leaves the host's entries, so the tests take those out
 * themselves. The last test makes callbacks from the registered names and compares the names they
 * carry.
 */
#include <gtest/gtest.h>

#include "foundation/RetainedVisualEffects.h"
#include "library/GFXToolkit.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "renderers/effects/lists/OITCallback.h"
#include "script/plugins/AScriptCallback.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Equal texts are expected to give the same interned pointer, which is why the tests can compare
// names with a plain EXPECT_EQ on pointers.
Objects::UString* U(const char16_t* text)
{
    return Objects::Intern(text);
}

const char16_t* const kStartUpNames[] = {
    u"VE_LineBufferAgent", u"VE_ItemBufferAgent", u"VE_ItemBufferSwapAgent", u"VE_ConnectivityTestAgent",
    u"VE_SortRenderListByZ", u"SortRenderListByZ", u"VE_SortRenderListByMaterial", u"PlanarReflectionCallback",
    u"SetDrawCallback", u"OITCallback", u"LinkedListOITFragmentCount", u"VE_ComputeTransparencyCoverage",
    u"VE_TraversalStateListCallback", u"VE_TranslucencyCallback", u"SSAOMRTCallback",
    u"SkyBoxRenderGroundCallback", u"VoxelConeTracingCallback", u"DepthMapDrawCallback", u"ExposureCallback",
    u"VE_BackgroundGradient", u"VE_BackgroundImage", u"VE_SkyBackground", u"VE_PhysicalSkyQuad",
    u"VE_ReflectCamera", u"VE_GroundPlane", u"IBLImageGeneratorFragment", u"SAO_ReconstructCameraSpaceZ_Fragment",
    u"VE_SAO_GenerateBackgroundMask_Fragment"};

// A host's own callback, registered before the library starts.
class HostCallback : public AScriptCallback
{
public:
    // This name differs from the names the object is registered under, so a clone shows whether it
    // came from the host's prototype or from the library's.
    HostCallback() { Name(Objects::Intern(u"HostCallback")); }
    HostCallback(const HostCallback&) = default;
    Objects::IClone* Clone() override { return new HostCallback(*this); }
    bool Execute(ScriptInterpreter*, Objects::UString*, Objects::UString*, Objects::UString*) override
    {
        return true;
    }
};

// The unique name of what the factory makes under a name (null when nothing).
Objects::UString* MadeName(const char16_t* name)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(U(name));
    auto* callback = made ? dynamic_cast<AScriptCallback*>(made) : nullptr;
    // Holds the clone for the rest of the call and lets go of it on return. The name in the return
    // statement is read before that happens.
    Objects::AutoPtr<AScriptCallback> hold(callback);
    return callback ? callback->Name() : nullptr;
}
} // namespace

TEST(RetainedVisualEffectsStartup, RegistersEveryNameInOrderAndShutDownRemovesThem)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // Registration belongs to the first start-up. If a caller were still counted, the shut-down
    // below would not be the last one and the names would stay.
    ASSERT_EQ(GFXToolkit::UseCount(), 0);
    ASSERT_TRUE(GFXToolkit::Initialize());
    for (const char16_t* name : kStartUpNames)
        EXPECT_TRUE(factory->Contains(U(name))) << OS::Utf16ToUtf8(name);
    // The name used for registration and the name the object carries can differ: here the object
    // has no VE_ prefix.
    EXPECT_EQ(MadeName(u"VE_SortRenderListByMaterial"), U(u"SortRenderListByMaterial"));
    EXPECT_EQ(MadeName(u"OITCallback"), U(u"OITCallback"));
    GFXToolkit::Shutdown();
    for (const char16_t* name : kStartUpNames)
        EXPECT_FALSE(factory->Contains(U(name))) << OS::Utf16ToUtf8(name);
    EXPECT_EQ(RetainedVisualEffectCount(), 0);
    ClearRetainedVisualEffects(); // an empty list: nothing happens
}

TEST(RetainedVisualEffectsStartup, AHostPrototypeSurvivesStartUpAndShutDown)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    ASSERT_TRUE(factory->AddObject(U(u"OITCallback"), static_cast<Objects::IClone*>(new HostCallback())));
    ASSERT_TRUE(factory->AddObject(U(u"VE_BackgroundGradient"), static_cast<Objects::IClone*>(new HostCallback())));
    ASSERT_TRUE(factory->AddObject(U(u"SAO_ReconstructCameraSpaceZ_Fragment"),
                                   static_cast<Objects::IClone*>(new HostCallback())));
    ASSERT_TRUE(GFXToolkit::Initialize());
    // The clone carries the host's name, so start-up did not replace the prototype that already
    // held OITCallback.
    EXPECT_EQ(MadeName(u"OITCallback"), U(u"HostCallback"));
    // A taken OITCallback holds back that entry alone; this other OIT name is still registered.
    EXPECT_TRUE(factory->Contains(U(u"LinkedListOITFragmentCount")));
    // The backgrounds are one group behind their first name.
    EXPECT_FALSE(factory->Contains(U(u"VE_BackgroundImage")));
    EXPECT_FALSE(factory->Contains(U(u"VE_SkyBackground")));
    EXPECT_FALSE(factory->Contains(U(u"VE_SAO_GenerateBackgroundMask_Fragment")));
    // Another sky name, but not part of the group behind VE_BackgroundGradient, so it is
    // registered as usual.
    EXPECT_TRUE(factory->Contains(U(u"VE_PhysicalSkyQuad")));
    GFXToolkit::Shutdown();
    // The three names the host took must outlast the shut-down, while names that start-up added,
    // such as VE_PhysicalSkyQuad, must go.
    EXPECT_TRUE(factory->Contains(U(u"SAO_ReconstructCameraSpaceZ_Fragment")));
    EXPECT_FALSE(factory->Contains(U(u"VE_PhysicalSkyQuad")));
    EXPECT_EQ(MadeName(u"OITCallback"), U(u"HostCallback"));
    EXPECT_TRUE(factory->Contains(U(u"VE_BackgroundGradient")));
    EXPECT_FALSE(factory->Contains(U(u"LinkedListOITFragmentCount")));
    // The library leaves these entries alone, so the test has to remove them; otherwise the next
    // start-up in this process would find the names taken.
    factory->RemoveObject(U(u"OITCallback"));
    factory->RemoveObject(U(u"VE_BackgroundGradient"));
    factory->RemoveObject(U(u"SAO_ReconstructCameraSpaceZ_Fragment"));
}

TEST(RetainedVisualEffectsStartup, AHostLineBufferAgentStopsTheWholeRoutine)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    ASSERT_TRUE(factory->AddObject(U(u"VE_LineBufferAgent"), static_cast<Objects::IClone*>(new HostCallback())));
    ASSERT_TRUE(GFXToolkit::Initialize());
    // The three names checked stand near the start, the middle and the end of the start-up list,
    // and one taken first name keeps them all out.
    EXPECT_FALSE(factory->Contains(U(u"VE_ItemBufferAgent")));
    EXPECT_FALSE(factory->Contains(U(u"OITCallback")));
    EXPECT_FALSE(factory->Contains(U(u"VE_BackgroundGradient")));
    GFXToolkit::Shutdown();
    EXPECT_TRUE(factory->Contains(U(u"VE_LineBufferAgent")));
    factory->RemoveObject(U(u"VE_LineBufferAgent"));
}

TEST(RetainedVisualEffectsStartup, CallbackClonesCarryThePrototypesNameAndLiveOnTheirOwn)
{
    struct Row
    {
        const char16_t* registered;
        const char16_t* unique;
    };
    // The two columns differ in two rows: SortRenderListByZ gives an object named
    // VE_SortRenderListByZ, and VE_SortRenderListByMaterial gives one named
    // SortRenderListByMaterial.
    const Row rows[] = {{u"VE_SortRenderListByZ", u"VE_SortRenderListByZ"},
                        {u"SortRenderListByZ", u"VE_SortRenderListByZ"},
                        {u"VE_SortRenderListByMaterial", u"SortRenderListByMaterial"},
                        {u"PlanarReflectionCallback", u"PlanarReflectionCallback"},
                        {u"SetDrawCallback", u"SetDrawCallback"},
                        {u"OITCallback", u"OITCallback"},
                        {u"LinkedListOITFragmentCount", u"LinkedListOITFragmentCount"},
                        {u"VE_ComputeTransparencyCoverage", u"VE_ComputeTransparencyCoverage"},
                        {u"VE_TraversalStateListCallback", u"VE_TraversalStateListCallback"},
                        {u"VE_TranslucencyCallback", u"VE_TranslucencyCallback"},
                        {u"SSAOMRTCallback", u"SSAOMRTCallback"},
                        {u"SkyBoxRenderGroundCallback", u"SkyBoxRenderGroundCallback"},
                        {u"VoxelConeTracingCallback", u"VoxelConeTracingCallback"},
                        {u"DepthMapDrawCallback", u"DepthMapDrawCallback"},
                        {u"ExposureCallback", u"ExposureCallback"}};
    ASSERT_TRUE(GFXToolkit::Initialize());
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(OS::Utf16ToUtf8(row.registered));
        const Objects::ClassFactoryEntry* entry = factory->Find(U(row.registered));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->superClass, U(u"ScriptCallback"));
        // MadeName lets go of its clone before it returns, so the second round shows that the
        // prototype still works after a clone of it has been released.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(MadeName(row.registered), U(row.unique)) << "clone " << i << " after the last was released";
    }
    GFXToolkit::Shutdown();
}
