/*
 * Adapts the opaque pass to rendering from a light. The camera, lighting and background colour
 * arguments give way to a light view and a flag for transparent shadows. When parameters are
 * interpreted, a change of that flag first rebuilds the agent name list, then the base class reads
 * its parameters, and lastly the light's camera and a white background are put in place.
 */
#include "pipeline/stages/draw/ShadowMapStage.h"

#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
Objects::UString* LightViewName()
{
    static Objects::UString* const name = Objects::Intern(u"Light View");
    return name;
}

Objects::UString* TransparentObjectShadowName()
{
    static Objects::UString* const name = Objects::Intern(u"Transparent Object Shadow");
    return name;
}

void RemoveByName(Devices::AParameterSet& set, Objects::UString* name)
{
    const int index = set.IndexOfName(name);
    if (index >= 0)
        set.RemoveAt(index);
}
} // namespace

ShadowMapStage::ShadowMapStage(Devices::AVirtualDevice* device) : OpaqueStage(device) {}

ShadowMapStage::~ShadowMapStage() = default;

void ShadowMapStage::InitializeParameterSets()
{
    OpaqueStage::InitializeParameterSets();
    StageNameProperty(u"ShadowMapStage");
    Devices::AParameterSet& args = Arguments();
    // These removals have to follow the base class call, which would otherwise declare the
    // arguments after they were taken out.
    RemoveByName(args, StageNames::Camera());
    RemoveByName(args, StageNames::Lighting());
    RemoveByName(args, StageNames::BackgroundColor());
    Declare(args, LightViewName(), AParameter::eCamera);
    if (AParameter* p = Declare(args, TransparentObjectShadowName(), AParameter::eBool))
        p->AsBool(false);
}

void ShadowMapStage::UpdateAgentListStrings()
{
    auto name = [](const wchar* text) { return Objects::Intern(text); };
    std::vector<Objects::UString*> names = {name(u"DrawFilterAgent"), name(u"ShadowCastingFilterAgent"),
                                            name(u"RealizeBoxAgent"), name(u"FrustumAgent"),
                                            name(u"LODAgent"),        name(u"ImposterAgent"),
                                            name(u"SwapAgent"),       name(u"TextureAgent")};
    // With this agent left out, transparent states are not diverted into a separate list and go on
    // to the draw agent with the rest. When present, it has to stand before the draw agent.
    if (!mTransparentObjectShadow)
        names.push_back(StageNames::TransparencyAgent());
    names.push_back(name(u"DrawAgent"));
    SetAgentNames(names);
}

bool ShadowMapStage::InterpretParameters()
{
    AParameter* shadow = Arguments()[TransparentObjectShadowName()];
    const bool wanted = shadow && shadow->AsBool();
    if (wanted != mTransparentObjectShadow)
    {
        // Stored before the rebuild, because UpdateAgentListStrings reads the member to choose the
        // agents.
        mTransparentObjectShadow = wanted;
        UpdateAgentListStrings();
    }
    const bool result = BaseStage::InterpretParameters();
    AParameter* light = Arguments()[LightViewName()];
    // An array argument supplies its first camera; a missing argument gives null, and then no
    // camera is activated here.
    Devices::IRenderCamera* camera =
        light ? (light->ArraySize() > 0 ? light->AsCameraArray(0) : light->AsCamera()) : nullptr;
    if (camera && Context())
        camera->Activate(*Context());
    // Set after the base call, so that white replaces whatever colour that call left.
    mBackgroundColor = vec4<float>{1.0f, 1.0f, 1.0f, 1.0f};
    return result;
}
} // namespace Graphics
} // namespace Vyx
