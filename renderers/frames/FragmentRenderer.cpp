/*
 * Renders a frame by handing one fragment to a script interpreter between the saving and restoring
 * of the device's targets and states. The interpreter, the fragment and the device must all be set
 * before RenderFrame can succeed. GetParameter reaches the same fragment's inputs and outputs, so
 * a host sets the frame up by name first and renders afterwards.
 */
#include "renderers/frames/FragmentRenderer.h"

#include "platform/devices/fragments/Fragment.h"
#include "script/interpreter/ScriptInterpreter.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
FragmentRenderer::FragmentRenderer(Devices::AVirtualDevice* device) : AFrameRenderer(device) {}

FragmentRenderer::FragmentRenderer(Devices::AVirtualDevice* device, ScriptInterpreter* parser,
                                   Devices::AFragment* effect)
    : AFrameRenderer(device), mParser(parser), mEffect(effect)
{
}

FragmentRenderer::FragmentRenderer(const FragmentRenderer& other)
    : AFrameRenderer(other), NetObjectCountImpl<FragmentRenderer>(other), mParser(other.mParser),
      mEffect(other.mEffect)
{
}

FragmentRenderer& FragmentRenderer::operator=(const FragmentRenderer& other)
{
    AFrameRenderer::operator=(other);
    mParser = other.mParser;
    mEffect = other.mEffect;
    return *this;
}

FragmentRenderer::~FragmentRenderer()
{
    mParser = nullptr;
    mEffect = nullptr;
}

Objects::UString* FragmentRenderer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"FragmentRenderer");
    return id;
}

void* FragmentRenderer::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : AFrameRenderer::GetInterface(id);
}

Objects::UString* FragmentRenderer::ClassName()
{
    return InterfaceID();
}

Objects::IClone* FragmentRenderer::Clone()
{
    // The clone shares the interpreter, the fragment and the device, so a parameter set through
    // one renderer is seen by the other.
    return new (std::nothrow) FragmentRenderer(*this);
}

bool FragmentRenderer::RenderFrame()
{
    Devices::AFragment* fragment = mEffect.Get();
    Devices::AVirtualDevice* device = VirtualDevice();
    if (!mParser || !fragment || !device)
        return false;
    // The bracket lives until the return value is computed, so targets and states come back on
    // success and on failure.
    FrameBracket bracket(*device);
    return mParser->RenderFragment(fragment);
}

Devices::AParameter* FragmentRenderer::GetParameter(Objects::UString* name)
{
    Devices::AFragment* fragment = mEffect.Get();
    if (!fragment || !name)
        return nullptr;
    static Objects::UString* const target = Objects::Intern(u"Target");
    static Objects::UString* const world = Objects::Intern(u"World");
    static Objects::UString* const camera = Objects::Intern(u"Camera");
    // Only these exact spellings are translated; another name is looked up as given. An input wins
    // over an output of the same name.
    if (name == target)
        name = Objects::Intern(u"final");
    else if (name == world)
        name = Objects::Intern(u"world");
    else if (name == camera)
        name = Objects::Intern(u"camera");
    const int input = fragment->Inputs().IndexOfName(name);
    if (input >= 0)
        return fragment->Input(input);
    const int output = fragment->Outputs().IndexOfName(name);
    if (output >= 0)
        return fragment->Output(output);
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
