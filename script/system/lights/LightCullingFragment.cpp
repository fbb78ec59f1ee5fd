/*
 * Decides on the CPU which lights of a many-light scheme can matter, and drives the GPU test when
 * that leaves too many. Run reads the inputs, rebuilds the light volumes when they are stale,
 * sends them through FrustumPass and perhaps OcclusionPass, and publishes the same scheme object
 * it was given. The verdict on each light goes through mCache, which both passes share and which
 * ApplyPadded settles at the end. The camera must be active and the cache reset before the first
 * pass.
 */
#include "script/system/lights/LightCullingFragment.h"

#include "core/nodes/SimpleLightNode.h"
#include "core/states/CullState.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/PhotometricLight.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::GraphicScheme;
using namespace SystemFragments;

namespace
{
// Distance of a corner from a view plane: each product in double rounded to
// float, summed in float with the plane's constant, as the frustum agent does.
float Distance(const vec4<float>& p, const vec3<double>& c)
{
    const float x = static_cast<float>(static_cast<double>(p.x) * c.x);
    const float y = static_cast<float>(static_cast<double>(p.y) * c.y);
    const float z = static_cast<float>(static_cast<double>(p.z) * c.z);
    // A negative result puts the corner outside the plane: for the plane (0, 0, 1) with constant
    // -5, a corner at z = 3 gives -2. Keep the order of the additions, since another order can
    // round differently and disagree with the frustum agent at the border.
    return ((x + y) + z) + p.w;
}
} // namespace

// The defaults set here appear again in Run as the fallbacks for a missing parameter, so a change
// to one has to be made in both places.
LightCullingFragment::LightCullingFragment()
{
    Name(Objects::Intern(u"LightCullingFragment"));
    FragmentType(kProceduralFragmentType);
    AddInput(*this, u"final", AParameter::eTarget);
    AddInput(*this, u"world", AParameter::eWorld);
    AddInput(*this, u"cullingGraphicScheme", AParameter::eLighting);
    AddInput(*this, u"camera", AParameter::eCamera);
    if (AParameter* p = AddInput(*this, u"lightVolumeInvalid", AParameter::eBool))
        p->AsBool(true);
    if (AParameter* p = AddInput(*this, u"lightCullingThreshold", AParameter::eInt))
        p->AsInt(16);
    if (AParameter* p = AddInput(*this, u"lightCullingEnable", AParameter::eBool))
        p->AsBool(true);
    if (AParameter* p = AddInput(*this, u"lightOcclusionCullingEnable", AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = AddInput(*this, u"lightCullingCacheSize", AParameter::eInt))
        p->AsInt(24);
    if (AParameter* p = AddInput(*this, u"enabledLightModulo", AParameter::eInt))
        p->AsInt(8);
    if (AParameter* p = AddInput(*this, u"lightOcclusionCullingThreshold", AParameter::eInt))
        p->AsInt(8);
    // Has to stay the first output, because Publish writes to output 0.
    AddOutput(*this, u"culledGraphicScheme", AParameter::eLighting);
    AddOutput(*this, u"dummy", AParameter::eTarget);
}

// Only the base is copied. The pipeline pointers start as null in the copy, so two fragments
// cannot delete the same pipeline.
LightCullingFragment::LightCullingFragment(const LightCullingFragment& other) : AProcFragment(other) {}

// The pipelines go in the body, before the members are destroyed, because the occlusion agent of
// mLightPass was given the address of mCache.
LightCullingFragment::~LightCullingFragment()
{
    mCache.ClearRecords();
    delete mPrePass;
    delete mLightPass;
}

void LightCullingFragment::Publish(GraphicScheme* scheme)
{
    if (AParameter* out = AProcFragment::Output(0))
        out->AsLighting(scheme);
}

bool LightCullingFragment::Run(void* context)
{
    auto* interpreter = static_cast<ScriptInterpreter*>(context);
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    if (!dc)
        return true;
    Devices::AVirtualDevice* device = dc->VirtualDevice();
    AParameter* worldInput = Effective(*this, u"world");
    Objects::IWorld* world = worldInput ? worldInput->AsWorld() : nullptr;

    AParameter* schemeInput = Effective(*this, u"cullingGraphicScheme");
    Objects::AutoPtr<GraphicScheme> scheme = schemeInput ? schemeInput->AsLighting() : nullptr;
    if (!scheme)
        scheme = dc->GlobalGraphicScheme();
    if (!scheme)
        return true;

    // The camera: the second of an array that holds several (the first when
    // it holds one), else the parameter's own.
    AParameter* cameraInput = Effective(*this, u"camera");
    Devices::IRenderCamera* camera = nullptr;
    if (cameraInput)
        camera = cameraInput->ArraySize() > 1 ? cameraInput->AsCameraArray(1) : cameraInput->AsCameraArray(0);
    AParameter* finalInput = Effective(*this, u"final");
    Devices::ATarget* final = finalInput ? finalInput->AsTarget() : nullptr;

    // Nothing to cull against: the scheme passes through, its lights untouched.
    if (!scheme->ManyLightEnable() || !world || !camera || !final || !device)
    {
        Publish(scheme.Get());
        return true;
    }
    // Comes before FrustumPass reads the context's view planes and before the pipelines draw with
    // that context.
    camera->Activate(*dc);

    const int threshold = ReadInt(*this, u"lightCullingThreshold", 16);
    const bool enable = ReadBool(*this, u"lightCullingEnable", true);
    // Sits above the early exit below, so the cache is reset also on a run that culls nothing.
    mCache.Reset(ReadInt(*this, u"lightCullingCacheSize", 24), device);
    const bool occlusion = ReadBool(*this, u"lightOcclusionCullingEnable", false);
    const int occlusionThreshold = ReadInt(*this, u"lightOcclusionCullingThreshold", 8);
    const int modulo = ReadInt(*this, u"enabledLightModulo", 8);
    const bool invalid = ReadBool(*this, u"lightVolumeInvalid", true);

    // The limit itself still passes through: with the default of 16, a scheme of 16 lights is left
    // alone and one of 17 is culled.
    if (scheme->LightCount() <= threshold || !enable)
    {
        Publish(scheme.Get());
        return true;
    }
    // The scheme is compared by address, so a light moved or changed within the same scheme is
    // noticed only through "lightVolumeInvalid".
    if (mLightWorldScheme.Get() != scheme.Get() || invalid || !mLightWorld)
    {
        mLightWorldScheme = scheme.Get();
        BuildLightWorld(*dc, *scheme);
        if (AParameter* p = FindInputFromName(Objects::Intern(u"lightVolumeInvalid")))
            p->AsBool(false);
    }
    // Counts volumes this time, not lights. Of 20 lights, 6 may be neither point nor spot lights
    // and have no volume; the 14 left do not exceed 16, and both passes are skipped.
    if (mLightWorld && mLightWorld->Count() > threshold)
    {
        const int candidates = FrustumPass(*dc, *world);
        if (candidates > occlusionThreshold && occlusion)
        {
            // The occlusion pass counts again the candidates it finds visible.
            mCache.VisibleCount(mCache.VisibleCount() - candidates);
            OcclusionPass(*dc, *world, *final);
        }
    }
    // Runs whether or not a pass ran. With a modulo of 8, for example, 13 enabled lights are
    // padded to 16.
    mCache.ApplyPadded(modulo);
    Publish(scheme.Get());
    return true;
}

// Tests the box around each volume, first against the scene's box and then corner by corner
// against the six view planes. The test errs towards keeping a light: a box that lies outside the
// frustum but not wholly behind one single plane stays on.
int LightCullingFragment::FrustumPass(Devices::ADrawContext& dc, Objects::IWorld& world)
{
    int candidates = 0;
    const Objects::SBox3 sceneBox = world.WorldBox(0.0, 0);
    const vec4<float>* planes = dc.ViewPlanes();
    Objects::IWorldIterator* it = mLightWorld->GetIterator();
    for (Objects::ISpatialNode* node = it ? it->MoveNext() : nullptr; node; node = it->MoveNext())
    {
        if (node->IsCell())
            continue;
        auto* volume = static_cast<SimpleLightNode*>(node->GetInterface(SimpleLightNode::InterfaceID()));
        Devices::LightInstance* light = volume ? volume->GetLightInstance() : nullptr;
        if (!light)
            break;
        const Objects::SBox3 box = volume->WorldBox();
        // The volume spans the light's range, so one that misses the scene's box has nothing to
        // light, wherever the camera looks.
        if (!box.Intersects(sceneBox))
        {
            mCache.AddRecord(light, false);
            volume->SetCullingState(CullState::Outside);
            continue;
        }
        ECullState code = 0;
        bool outside = false;
        for (int p = 0; p < 6 && !outside; ++p)
        {
            int out = 0;
            for (int k = 0; k < 8; ++k)
                if (Distance(planes[p], box[k]) < 0.0f)
                    ++out;
            // Eight corners behind one plane put the whole box outside and end the loop. With
            // three behind, the box crosses the plane and its bit is set; with none behind, the
            // plane adds nothing to the code.
            if (out == 8)
                outside = true;
            else if (out > 0)
                code |= CullState::ViewPlane(p);
        }
        if (outside)
        {
            mCache.AddRecord(light, false);
            volume->SetCullingState(CullState::Outside);
            continue;
        }
        mCache.SwitchOn(light);
        volume->SetCullingState(code);
        // A box that crosses all six planes is taken to surround the view: its light stays on but
        // is no candidate. A box wholly inside the frustum has code 0 and is counted.
        if (code != CullState::ViewPlanes)
            ++candidates;
    }
    if (it)
        it->Delete();
    return candidates;
}
} // namespace Graphics
} // namespace Vyx
