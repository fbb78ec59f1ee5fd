/*
 * Builds the renderer's shadow-map slots and draws sun shadow maps into them.
 * CreateShadowMapShadower picks the slots from the current parameters, and MakeShadowSlot gives
 * each one a square texture, a lookup fragment, a shadower and a pass. LightShadow and VoxelShadow
 * then attach a slot's shadower to a light, let the slot's pass work out the light camera, and
 * render the map fragment. The slots must be created first: without a pass, both drawing methods
 * report success and draw nothing.
 */
#include "illumination/GIRenderer.h"

#include <cmath>
#include <cstdlib>

#include "illumination/FragmentInputs.h"
#include "platform/devices/system/DevCacheManager.h"
#include "illumination/GIShadowMapPass.h"
#include "renderers/scene/VyxScene.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace In = FragmentInputs;

namespace
{
constexpr int kVoxelShadowSize = 2048;
constexpr int kShadowSize = 4096;

// Soft shadows use a focus window around the viewer unless the process was
// started with NEW_GI_SHADOW beginning with "0".
bool gFocusedSoftShadows = true;

// Only the first character counts, so "0" and "01" both switch the window off, while an unset or
// empty variable leaves the flag alone. The flag is only ever cleared here, and LightShadow reads
// it on each call.
void ReadSoftShadowSetting()
{
    const char* value = std::getenv("NEW_GI_SHADOW");
    if (value && value[0] == '0')
        gFocusedSoftShadows = false;
}
} // namespace

// The slot owns its pass through a raw pointer, so the pass is deleted by hand and then nulled.
// Calling this on an empty or already dropped slot is harmless.
void GIRenderer::DropShadowSlot(ShadowSlot& slot)
{
    delete slot.pass;
    slot.pass = nullptr;
    slot.shadower = nullptr;
    slot.map = nullptr;
    slot.fragment = nullptr;
}

// Keeps the slot when its target already has the wanted format and width and a pass exists;
// sampler and fragment are not part of that test, so changing only those does not rebuild the
// slot. Without a device it returns false and leaves the slot as it was.
bool GIRenderer::MakeShadowSlot(ShadowSlot& slot, int width, Objects::EFormat format, const char16_t* sampler,
                                const char16_t* fragment)
{
    Devices::AVirtualDevice* device = mDrawContext->VirtualDevice();
    Devices::ATarget* current = slot.map ? slot.map->Target() : nullptr;
    if (current && current->Format() == format && current->Width() == width && slot.pass)
        return true;
    if (!device)
        return false;
    Devices::ASamplerState* state = device->Caches().SamplerStates().Acquire(Objects::Intern(sampler));
    Objects::AutoPtr<Devices::ATarget> target = new Devices::ATarget(device, width, width, format, 1);
    slot.map = new Devices::TextureInstance(target.Get(), state);
    slot.fragment = nullptr;
    // The callers pass an entry of kFragmentNames itself, so the loop turns that name back into
    // its index; an unknown name leaves the fragment null.
    for (int i = 0; i < kFragmentCount; ++i)
        if (kFragmentNames[i] == fragment)
            slot.fragment = mFragments[i];
    In::Sampler(slot.fragment.Get(), u"shadowSamp", state);
    In::Int(slot.fragment.Get(), u"shadowMapSize", width);
    slot.shadower = new Devices::ShadowMapShadower();
    slot.shadower->ShadowMap(slot.map.Get());
    slot.shadower->ShaderFragment(slot.fragment.Get());
    // The shadower's parameters are its fragment's inputs ("splits",
    // "lightViewProj", "shadowDensity", ...), which the shadow passes fill
    // and the lit passes read.
    if (Devices::AFragment* f = slot.fragment.Get())
        for (int i = 0; i < f->InputCount(); ++i)
            if (Devices::AParameter* input = f->Input(i))
                if (input->Name() && !slot.shadower->Parameters()[input->Name()])
                    slot.shadower->Parameters().Add(new Devices::AParameter(*input));
    slot.shadower->StampModified(device->FrameNumber());
    // A new pass holds no light camera yet, so its first successful Prepare asks for a redraw,
    // which the new, still undrawn target needs.
    delete slot.pass;
    slot.pass = new GIShadowMapPass();
    return true;
}

// The flags say which slots the caller wants and the parameters which ones apply. Quality 2 takes
// the cascaded map and lower values the soft one, so at most one of those two is made per call,
// while the voxel map depends on cone tracing alone.
void GIRenderer::CreateShadowMapShadower(bool createPCF, bool createCascaded, bool createSoft)
{
    Devices::AVirtualDevice* device = mDrawContext->VirtualDevice();
    if (!device)
        return;
    const Devices::ADeviceCaps& caps = device->Caps();
    const GIParameters& p = mParameters;
    if (p.enableVoxelConeTracing && createPCF)
        MakeShadowSlot(mVoxelShadow, kVoxelShadowSize, caps.GetCompatibleFormat(Objects::EFORMAT_D16_UNORM, 2),
                       u"PointClamp", kFragmentNames[eGIPCFShadow]);
    if (p.enableShadows && p.quality == 2 && createCascaded)
        MakeShadowSlot(mCascadeShadow, kShadowSize, caps.GetCompatibleFormat(Objects::EFORMAT_D16_UNORM, 2),
                       u"PointClamp", kFragmentNames[eGICascadeShadow]);
    if (p.enableShadows && p.quality < 2 && createSoft)
    {
        ReadSoftShadowSetting();
        GIShadowMapPass* before = mSoftShadow.pass;
        MakeShadowSlot(mSoftShadow, kShadowSize,
                       caps.GetCompatibleFormat(Objects::EFORMAT_R32G32B32A32_FLOAT, 1), u"LinearClamp",
                       kFragmentNames[eGIExpShadow]);
        if (mSoftShadow.pass && mSoftShadow.pass != before)
            mSoftShadow.pass->Focus(200.0f, 100.0f);
    }
}

// Returns false only when rendering the map fragment fails; a missing slot, a light the pass
// cannot handle and a map that is still current all count as success.
bool GIRenderer::LightShadow(ScriptInterpreter& interpreter, Devices::LightInstance* light, bool force,
                             Devices::ARenderCamera* camera)
{
    Devices::AVirtualDevice* device = mDrawContext->VirtualDevice();
    const GIParameters& p = mParameters;
    const int frame = device ? device->FrameNumber() : 0;
    ShadowSlot& slot = p.quality <= 1 ? mSoftShadow : mCascadeShadow;
    if (!slot.pass || !slot.shadower)
        return true;
    Devices::AFragment* fragment = nullptr;
    int kind = GIShadowMapPass::eCascaded;
    // This has to precede Setup, which finds the shadow map and its target through the light's
    // shadower and marks the pass invalid without them.
    light->Shadower(slot.shadower.Get());
    slot.shadower->StampModified(frame);
    if (p.quality <= 1)
    {
        fragment = mSoftMapFragment.Get();
        kind = GIShadowMapPass::eSoft;
        In::Bool(fragment, u"GaussianSoft", gFocusedSoftShadows);
        if (gFocusedSoftShadows)
            slot.pass->Focus(200.0f, 100.0f);
        else
            slot.pass->Focus(2e8f, 2e8f);
        In::Bool(fragment, u"WrapDepth", true);
        In::Float(Fragment(eGIExpShadow), u"border", 0.0f);
    }
    else
        fragment = mSharpMapFragment.Get();
    In::Bool(fragment, u"useDepthBuffer", true);
    In::Bool(fragment, u"useClippingPlane", false);
    In::Bool(fragment, u"optimizeClippingPlane", true);
    light->StampModified(frame);
    // For densities between 0 and 1 the small exponent pushes the value towards 1: 0.5 becomes
    // about 0.93, while 0 and 1 stay as they are.
    const float density = p.enableVoxelConeTracing ? std::pow(p.shadowDensity, 0.1f) : p.shadowDensity;
    slot.pass->Setup(fragment, mScene->World(), light, camera, frame, kind, density);
    // Redraw is decided inside Prepare, so the order matters. A soft map whose light camera did
    // not change is kept from the earlier frame.
    if (!slot.pass->Prepare(force) || !slot.pass->Redraw())
        return true;
    return interpreter.RenderFragment(fragment);
}

// Draws the voxel map for the scheme's lights that already have a shadower, replacing it with the
// voxel one. That shadower stays attached on return; LightShadow puts its own slot's shadower back
// when it runs for the light.
bool GIRenderer::VoxelShadow(ScriptInterpreter& interpreter, bool force, Devices::ARenderCamera* camera)
{
    Devices::AVirtualDevice* device = mDrawContext->VirtualDevice();
    Devices::GraphicScheme* scheme = mDrawContext->ActiveGraphicScheme();
    if (!mVoxelShadow.pass || !scheme)
        return true;
    // Holds a reference, because clearing the global and local schemes below could otherwise
    // release the scheme the loop is walking.
    Objects::AutoPtr<Devices::GraphicScheme> keepScheme = scheme;
    Objects::AutoPtr<Devices::GraphicScheme> global = mDrawContext->GlobalGraphicScheme();
    Objects::AutoPtr<Devices::GraphicScheme> local = mDrawContext->LocalGraphicScheme();
    mDrawContext->GlobalGraphicScheme(nullptr);
    mDrawContext->LocalGraphicScheme(nullptr);
    Devices::AFragment* fragment = mSharpMapFragment.Get();
    bool all = true;
    for (int i = 0; i < scheme->LightCount(); ++i)
    {
        Devices::LightInstance* light = scheme->Light(i);
        if (!light || !light->Shadower())
            continue;
        light->Shadower(mVoxelShadow.shadower.Get());
        light->StampModified(device ? device->FrameNumber() : 0);
        In::Bool(fragment, u"optimizeClippingPlane", true);
        In::Bool(fragment, u"useDepthBuffer", true);
        In::Bool(fragment, u"useClippingPlane", false);
        In::String(fragment, u"shadowMapAgents", u"::StdVoxelizationShadowMapAgents");
        mVoxelShadow.pass->Setup(fragment, mScene->World(), light, camera, device ? device->FrameNumber() : 0,
                                 GIShadowMapPass::eSoft, 1.0f);
        // Redraw is not consulted here, so a valid light's map is drawn on each call.
        // RenderFragment stands left of the && so that an earlier failure does not skip the
        // remaining lights.
        if (mVoxelShadow.pass->IsValid() && mVoxelShadow.pass->Prepare(force))
            all = interpreter.RenderFragment(fragment) && all;
    }
    mDrawContext->GlobalGraphicScheme(global.Get());
    mDrawContext->LocalGraphicScheme(local.Get());
    return all;
}
} // namespace Graphics
} // namespace Vyx
